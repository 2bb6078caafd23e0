#include "ui/TorvexLexer.h"

#include "language/cLineBreaks.h"
#include "platform/TextUtil.h"

#include <QFontDatabase>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <vector>

namespace {

using SB = QsciScintillaBase;

// Kinds whose display spelling may differ from the stored bytes.
bool mayChangeSpelling(uint8_t kind) {
    switch (kind) {
    case 2:
    case 3:
    case 4:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return true;
    default:
        return false;
    }
}

bool isLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The editor's camel case: a letter after a non-letter is capitalised, other letters lowered.
std::string camel(std::string_view s) {
    std::string r(s);
    bool capitalise = true;
    for (char& ch : r) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (isLetter(c)) {
            ch = capitalise ? plat::asciiUpper(ch) : plat::asciiLower(ch);
            capitalise = false;
        } else {
            capitalise = true;
        }
    }
    return r;
}

QColor toQColor(TColorRef c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

} // namespace

TTorvexLexer::TTorvexLexer(TSynTorvex& highlighter, QObject* parent)
    : QsciLexerCustom(parent), m_hl(highlighter),
      m_baseFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      m_wordChars(TSynTorvex::GetIdentChars()) {}

const char* TTorvexLexer::wordCharacters() const {
    return m_wordChars.c_str();
}

int TTorvexLexer::StyleOf(uint8_t kind, TCaseVariant variant) {
    if (variant == TCaseVariant::None)
        return kind;
    return kVariantBase + kind * 3 + static_cast<int>(variant) - 1;
}

TTorvexLexer::TCaseVariant TTorvexLexer::VariantOf(std::string_view raw, std::string_view display) {
    if (raw == display || raw.size() != display.size())
        return TCaseVariant::None;
    if (display == plat::toUpperAscii(raw))
        return TCaseVariant::Upper;
    if (display == plat::toLowerAscii(raw))
        return TCaseVariant::Lower;
    if (display == camel(raw))
        return TCaseVariant::Camel;
    return TCaseVariant::None; // a spelling the editor cannot show: keep the stored one
}

namespace {

/// Sets a line's fold level (depth above the base level) with or without the header flag,
/// only when it changes (every change repaints the fold margin).
void setFoldLevel(QsciScintilla* ed, long line, int depth, bool header) {
    const long number =
        long(SB::SC_FOLDLEVELBASE) +
        std::clamp(long(depth), 0L, long(SB::SC_FOLDLEVELNUMBERMASK - SB::SC_FOLDLEVELBASE));
    const long level = number | (header ? long(SB::SC_FOLDLEVELHEADERFLAG) : 0L);
    if (ed->SendScintilla(SB::SCI_GETFOLDLEVEL, line) != level)
        ed->SendScintilla(SB::SCI_SETFOLDLEVEL, line, level);
}

// Kind and variant of a style number; false for a style we do not use.
bool decodeStyle(int style, uint8_t& kind, int& variant) {
    if (style == TTorvexLexer::kOpenCommentEnd) {
        // Looks like the comment it is part of.
        kind = SymKind::Comment;
        variant = 0;
        return true;
    }
    if (style >= 0 && style < SymKind::Count) {
        kind = uint8_t(style);
        variant = 0;
        return true;
    }
    int v = style - TTorvexLexer::kVariantBase;
    if (v < 0 || v >= SymKind::Count * 3)
        return false;
    kind = uint8_t(v / 3);
    variant = v % 3 + 1;
    return mayChangeSpelling(kind);
}

} // namespace

QString TTorvexLexer::description(int style) const {
    uint8_t kind;
    int variant;
    if (!decodeStyle(style, kind, variant))
        return {};
    const TSynHighlighterAttributes* a = m_hl.AttributeOfKind(kind);
    if (!a)
        return {};
    static const char* const kSuffix[] = {"", " (upper case)", " (lower case)", " (capitalised)"};
    if (style == kOpenCommentEnd)
        return QString::fromLatin1(a->Name) + " (line end)";
    return QString::fromLatin1(a->Name) + QString::fromLatin1(kSuffix[variant]);
}

QColor TTorvexLexer::defaultColor(int style) const {
    uint8_t kind;
    int variant;
    if (decodeStyle(style, kind, variant))
        if (const TSynHighlighterAttributes* a = m_hl.AttributeOfKind(kind); a && a->Foreground)
            return toQColor(*a->Foreground);
    return m_defaultText;
}

QColor TTorvexLexer::defaultPaper(int style) const {
    uint8_t kind;
    int variant;
    if (decodeStyle(style, kind, variant))
        if (const TSynHighlighterAttributes* a = m_hl.AttributeOfKind(kind); a && a->Background)
            return toQColor(*a->Background);
    return m_defaultPaper;
}

QFont TTorvexLexer::defaultFont(int style) const {
    QFont f = m_baseFont;
    uint8_t kind;
    int variant;
    if (decodeStyle(style, kind, variant))
        if (const TSynHighlighterAttributes* a = m_hl.AttributeOfKind(kind)) {
            f.setBold(a->Style & FontStyle::Bold);
            f.setItalic(a->Style & FontStyle::Italic);
            f.setUnderline(a->Style & FontStyle::Underline);
            f.setStrikeOut(a->Style & FontStyle::StrikeOut);
        }
    return f;
}

void TTorvexLexer::SetBaseFont(const QFont& font) {
    m_baseFont = font;
    ApplyAttributes();
}

void TTorvexLexer::SetDefaultColors(const QColor& text, const QColor& paper) {
    m_defaultText = text;
    m_defaultPaper = paper;
    setDefaultColor(text);
    setDefaultPaper(paper);
    ApplyAttributes();
}

void TTorvexLexer::ApplyAttributes() {
    setDefaultFont(m_baseFont);
    for (int s = 0; s < 256; ++s) {
        if (description(s).isEmpty())
            continue;
        setColor(defaultColor(s), s);
        setPaper(defaultPaper(s), s);
        setFont(defaultFont(s), s);
    }
    m_caseAppliedTo = nullptr;
    applyTextCase();
}

void TTorvexLexer::setEditor(QsciScintilla* ed) {
    QsciLexerCustom::setEditor(ed);
    m_caseAppliedTo = nullptr; // the editor clears all styles after taking a lexer
}

void TTorvexLexer::applyTextCase() {
    QsciScintilla* ed = editor();
    if (!ed || m_caseAppliedTo == ed)
        return;
    for (int kind = 0; kind < SymKind::Count; ++kind) {
        if (!mayChangeSpelling(uint8_t(kind)))
            continue;
        ed->SendScintilla(SB::SCI_STYLESETCASE, StyleOf(uint8_t(kind), TCaseVariant::Upper),
                          long(SB::SC_CASE_UPPER));
        ed->SendScintilla(SB::SCI_STYLESETCASE, StyleOf(uint8_t(kind), TCaseVariant::Lower),
                          long(SB::SC_CASE_LOWER));
        ed->SendScintilla(SB::SCI_STYLESETCASE, StyleOf(uint8_t(kind), TCaseVariant::Camel),
                          long(SB::SC_CASE_CAMEL));
    }
    m_caseAppliedTo = ed;
}

int TTorvexLexer::styleForToken() const {
    const uint8_t kind = m_hl.GetTokenKind();
    std::string_view raw = m_hl.GetTokenText();
    if (!mayChangeSpelling(kind) && !plat::iequals(raw, "asm"))
        return kind;
    std::string display = m_hl.GetToken();
    return StyleOf(kind, VariantOf(raw, display));
}

TRangeState TTorvexLexer::RangeAtLineStart(QsciScintilla& editor, long line) {
    // Read from the style of the line end before it.
    const long from = line > 0 ? editor.SendScintilla(SB::SCI_POSITIONFROMLINE, line) : 0;
    return from > 0 && editor.SendScintilla(SB::SCI_GETSTYLEAT, from - 1) == kOpenCommentEnd
               ? TRangeState::BlockComment
               : TRangeState::Normal;
}

void TTorvexLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    applyTextCase();
    const long length = ed->SendScintilla(SB::SCI_GETLENGTH);
    // Whole lines only: from the start of start's line to the end of end's line.
    const long firstLine = ed->SendScintilla(SB::SCI_LINEFROMPOSITION, long(start));
    const long from = ed->SendScintilla(SB::SCI_POSITIONFROMLINE, firstLine);
    long lastLine = ed->SendScintilla(SB::SCI_LINEFROMPOSITION, long(end > from ? end - 1 : from));
    long to = ed->SendScintilla(SB::SCI_POSITIONFROMLINE, lastLine + 1);
    if (to < 0 || to > length || lastLine + 1 >= ed->SendScintilla(SB::SCI_GETLINECOUNT))
        to = length;
    if (to <= from)
        return;

    // bytes() hands back one byte more than asked (a trailing zero); only to - from count.
    const QByteArray bytes = ed->bytes(int(from), int(to));
    const size_t size = size_t(to - from);
    std::string_view text(bytes.constData(), std::min(size, size_t(bytes.size())));
    std::string styles(text.size(), char(SymKind::Space));

    TRangeState range = RangeAtLineStart(*ed, firstLine);
    // While folding is on, each line's state holds the fold state at its end (no state is
    // kept otherwise, so an unfolded text costs nothing per line).
    TFoldState fold =
        m_folding && firstLine > 0
            ? TFoldState::Unpack(uint32_t(ed->SendScintilla(SB::SCI_GETLINESTATE, firstLine - 1)))
            : TFoldState{};
    struct FoldLevel {
        long Line;
        int Depth;
        bool Header;
    };
    std::vector<FoldLevel> levels;
    long line = firstLine;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t e = NextLineStart(text, pos);
        std::string_view lineText = text.substr(pos, e - pos);
        m_hl.SetRange(range);
        m_hl.SetLine(lineText, int(line));
        if (m_folding)
            m_fold.BeginLine(fold, range);
        while (!m_hl.GetEol()) {
            if (m_folding)
                m_fold.Token(m_hl.GetTokenKind(), m_hl.GetTokenText(), m_hl.GetRange());
            const int s = styleForToken();
            const size_t tp = pos + size_t(m_hl.GetTokenPos());
            std::fill_n(styles.begin() + long(tp), m_hl.GetTokenLength(), char(s));
            m_hl.Next();
        }
        range = m_hl.GetRange();
        if (range == TRangeState::BlockComment)
            for (size_t i = pos; i < e; ++i)
                if (text[i] == '\r' || text[i] == '\n')
                    styles[i] = char(kOpenCommentEnd);
        if (m_folding) {
            const TFoldLine r = m_fold.EndLine();
            const auto previous = m_fold.PreviousHeader();
            if (previous != TFoldScanner::TPrevious::Unchanged && line > 0) {
                const bool isHeader = previous == TFoldScanner::TPrevious::Header;
                if (!levels.empty()) {
                    levels.back().Header = isHeader;
                } else {
                    const long prev = ed->SendScintilla(SB::SCI_GETFOLDLEVEL, line - 1);
                    levels.push_back(
                        {line - 1, int((prev & SB::SC_FOLDLEVELNUMBERMASK) - SB::SC_FOLDLEVELBASE),
                         isHeader});
                }
            }
            levels.push_back({line, r.Level, r.Header});
            fold = r.End;
            ed->SendScintilla(SB::SCI_SETLINESTATE, line, long(fold.Pack()));
        }
        ++line;
        pos = e;
    }
    ed->SendScintilla(SB::SCI_STARTSTYLING, from, long(0));
    ed->SendScintilla(SB::SCI_SETSTYLINGEX, long(styles.size()), styles.data());
    // Fold levels go in once the lines are styled: a level change may make the editor look at
    // the lines below (to open a fold whose header went), which must not style these again.
    for (const FoldLevel& l : levels)
        setFoldLevel(ed, l.Line, l.Depth, l.Header);
}

void TTorvexLexer::SetFolding(bool on) {
    if (on == m_folding)
        return;
    m_folding = on;
    if (on)
        RestyleAll(); // the fold states of every line above the visible ones are needed
}

void TTorvexLexer::RestyleVisible() {
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const long first = ed->SendScintilla(SB::SCI_GETFIRSTVISIBLELINE);
    const long docFirst = ed->SendScintilla(SB::SCI_DOCLINEFROMVISIBLE, first);
    const long shown = ed->SendScintilla(SB::SCI_LINESONSCREEN);
    const long docLast = ed->SendScintilla(SB::SCI_DOCLINEFROMVISIBLE, first + shown + 1);
    const long from = ed->SendScintilla(SB::SCI_POSITIONFROMLINE, docFirst);
    const long to = ed->SendScintilla(SB::SCI_GETLINEENDPOSITION, docLast);
    ed->SendScintilla(SB::SCI_COLOURISE, from, to);
}

void TTorvexLexer::RestyleAll() {
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const long first = ed->SendScintilla(SB::SCI_GETFIRSTVISIBLELINE);
    const long shown = ed->SendScintilla(SB::SCI_LINESONSCREEN);
    const long docLast = ed->SendScintilla(SB::SCI_DOCLINEFROMVISIBLE, first + shown + 1);
    ed->SendScintilla(SB::SCI_COLOURISE, 0L,
                      ed->SendScintilla(SB::SCI_GETLINEENDPOSITION, docLast));
}
