/*
 * Works out each line's fold level for the BASIC editor. FoldLevels runs the highlighter over the
 * text one line at a time and hands every token, with the range it leaves, to a TFoldScanner
 * through BeginLine, Token and EndLine. The state at the end of one line is the start state of the
 * next. Block words count only where a statement starts, and they are compared as upper-case
 * letters packed into one number. A change of range opens or closes a block comment's fold. A run
 * of line comments folds one level deeper, and whether a comment line heads such a run is settled
 * on the line after it, through PreviousHeader.
 */
#include "language/cFoldLevels.h"
#include "language/cLineBreaks.h"

#include <algorithm>

namespace {

/// A word of up to eight letters in upper case, packed into one number; 0 for anything longer
/// or holding another byte, so block words are told apart with one comparison.
constexpr uint64_t packWord(std::string_view w) {
    if (w.empty() || w.size() > 8)
        return 0;
    uint64_t v = 0;
    for (char ch : w) {
        uint8_t c = uint8_t(ch);
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 32);
        if (c < 'A' || c > 'Z')
            return 0;
        // Each letter takes the next byte, so "If" packs to 0x4946. A nine-letter word such as
        // ENDSELECT packs to 0 and has to be compared with equalsUpper instead.
        v = (v << 8) | c;
    }
    return v;
}

constexpr uint64_t kIf = packWord("IF");
constexpr uint64_t kThen = packWord("THEN");
constexpr uint64_t kElse = packWord("ELSE");
constexpr uint64_t kElseIf = packWord("ELSEIF");
constexpr uint64_t kEndIf = packWord("ENDIF");
constexpr uint64_t kEnd = packWord("END");
constexpr uint64_t kFor = packWord("FOR");
constexpr uint64_t kNext = packWord("NEXT");
constexpr uint64_t kWhile = packWord("WHILE");
constexpr uint64_t kWend = packWord("WEND");
constexpr uint64_t kRepeat = packWord("REPEAT");
constexpr uint64_t kUntil = packWord("UNTIL");
constexpr uint64_t kDo = packWord("DO");
constexpr uint64_t kLoop = packWord("LOOP");
constexpr uint64_t kSelect = packWord("SELECT");
constexpr uint64_t kProc = packWord("PROC");
constexpr uint64_t kEndProc = packWord("ENDPROC");
constexpr uint64_t kAsm = packWord("ASM");
constexpr uint64_t kEndAsm = packWord("ENDASM");

bool equalsUpper(std::string_view w, std::string_view upper) {
    if (w.size() != upper.size())
        return false;
    for (size_t i = 0; i < w.size(); ++i) {
        char c = w[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != upper[i])
            return false;
    }
    return true;
}

bool isWordToken(uint8_t kind, std::string_view text) {
    if (text.empty())
        return false;
    switch (kind) {
    case SymKind::Comment:
    case SymKind::String:
    case SymKind::Space:
    case SymKind::Symbol:
    case SymKind::Unknown:
    case SymKind::AsmLine:
    case SymKind::Number:
    case SymKind::NumberHex:
    case SymKind::NumberBin:
    case SymKind::Eol:
        return false;
    // Any other kind is a word when it begins with a letter, so keywords, identifiers and declared
    // names all qualify.
    default: {
        const uint8_t c = uint8_t(text[0]);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    }
}

} // namespace

uint32_t TFoldState::Pack() const {
    // The depth is clamped to 0..kMaxDepth, and the three flags take bits 20, 21 and 22; Unpack
    // reads them back from the same places.
    return uint32_t(std::clamp(Depth, 0, kMaxDepth)) | (InAsm ? 1u << 20 : 0u) |
           (CommentLine ? 1u << 21 : 0u) | (CommentRun ? 1u << 22 : 0u);
}

TFoldState TFoldState::Unpack(uint32_t bits) {
    TFoldState s;
    s.Depth = int32_t(bits & uint32_t(kMaxDepth));
    s.InAsm = (bits >> 20) & 1;
    s.CommentLine = (bits >> 21) & 1;
    s.CommentRun = (bits >> 22) & 1;
    return s;
}

void TFoldScanner::BeginLine(const TFoldState& in, TRangeState range) {
    m_in = in;
    m_depth = std::clamp(in.Depth, 0, TFoldState::kMaxDepth);
    // m_lowest records how far the depth falls on this line, which EndLine needs when a block
    // closes and another opens on the same line.
    m_lowest = m_depth;
    m_closed = false;
    m_reopened = false;
    m_inAsm = in.InAsm;
    m_atStatement = true;
    m_lineIf = false;
    m_thenSeen = false;
    m_singleLineIf = false;
    m_afterEnd = false;
    m_onlyComments = true;
    m_sawComment = false;
    m_startedInBlock = range == TRangeState::BlockComment;
    m_range = range;
    m_previous = TPrevious::Unchanged;
}

void TFoldScanner::open() {
    if (m_closed)
        m_reopened = true;
    if (m_depth < TFoldState::kMaxDepth)
        ++m_depth;
}

void TFoldScanner::close() {
    // A close without its opener changes nothing: the text above is not ours to refold.
    if (m_depth <= 0)
        return;
    --m_depth;
    m_closed = true;
    m_lowest = std::min(m_lowest, m_depth);
}

void TFoldScanner::statementWord(std::string_view word) {
    const uint64_t w = packWord(word);
    if (m_inAsm) {
        if (w == kEndAsm) {
            m_inAsm = false;
            close();
        }
        return;
    }
    if (w == kIf) {
        m_lineIf = true;
    } else if (w == kElse || w == kElseIf) {
        // The branch before ends and the next one opens on this line.
        close();
        open();
    } else if (w == kFor || w == kWhile || w == kRepeat || w == kDo || w == kSelect || w == kProc) {
        open();
    } else if (w == kAsm) {
        open();
        // Until ENDASM, statement words open and close nothing.
        m_inAsm = true;
    } else if (w == kNext || w == kWend || w == kUntil || w == kLoop || w == kEndIf ||
               w == kEndProc || w == kEndAsm || equalsUpper(word, "ENDSELECT")) {
        close();
    } else if (w == kEnd) {
        m_afterEnd = true;
    }
}

void TFoldScanner::Token(uint8_t kind, std::string_view text, TRangeState rangeAfter) {
    // A block comment opens where its "(*" leaves the range inside the comment and closes where
    // its "*)" brings it back.
    if (m_range != rangeAfter) {
        if (rangeAfter == TRangeState::BlockComment)
            open();
        else
            close();
        m_range = rangeAfter;
    }
    if (kind == SymKind::Space || kind == SymKind::Eol)
        return;
    if (kind == SymKind::Comment) {
        // A comment counts as a line comment only when the line did not start inside a block
        // comment, the range is Normal and the text begins with ' or ;. Any other comment makes
        // the line more than comments.
        const bool lineComment = !m_startedInBlock && m_range == TRangeState::Normal &&
                                 !text.empty() && (text[0] == '\'' || text[0] == ';');
        if (lineComment)
            m_sawComment = true;
        else
            m_onlyComments = false;
        return;
    }
    m_onlyComments = false;
    if (m_singleLineIf)
        return; // the body of a one-line IF opens and closes nothing
    // The first token after THEN that is not space or a comment makes this a one-line IF, and the
    // rest of the line is ignored.
    if (m_thenSeen) {
        m_singleLineIf = true; // IF ... THEN statement (or label): no block
        m_thenSeen = false;
        m_lineIf = false;
        return;
    }
    // A colon starts a new statement, so the next word is checked again for block words.
    if (kind == SymKind::Symbol && text == ":") {
        m_atStatement = true;
        m_afterEnd = false;
        return;
    }
    if (!isWordToken(kind, text)) {
        m_atStatement = false;
        m_afterEnd = false;
        return;
    }
    if (m_afterEnd) {
        // END IF, END SELECT, END PROC close their block; END alone ends the program.
        m_afterEnd = false;
        m_atStatement = false;
        const uint64_t w = packWord(text);
        if (!m_inAsm && (w == kIf || w == kSelect || w == kProc))
            close();
        return;
    }
    // Inside an IF header, words matter only while looking for THEN.
    if (m_lineIf) {
        if (packWord(text) == kThen)
            m_thenSeen = true;
        return;
    }
    if (m_atStatement) {
        m_atStatement = false;
        statementWord(text);
    }
}

TFoldLine TFoldScanner::EndLine() {
    // An IF ... THEN line with nothing after THEN but a comment opens a block IF.
    if (m_lineIf && m_thenSeen)
        open(); // IF ... THEN with nothing after THEN but a comment: a block IF

    TFoldLine r;
    r.End.Depth = m_depth;
    r.End.InAsm = m_inAsm;
    // A line with no close followed by an open keeps the depth it started with as its level.
    r.Level = m_reopened ? m_lowest : m_in.Depth;

    const bool commentLine = m_onlyComments && m_sawComment;
    // The line before was a comment line that is not yet part of a run, so this line decides
    // whether it heads one.
    const bool couldStartRun = m_in.CommentLine && !m_in.CommentRun;
    if (commentLine) {
        r.End.CommentLine = true;
        if (couldStartRun || m_in.CommentRun) {
            r.End.CommentRun = true;
            // Lines in a comment run sit one level deeper than the code around them.
            r.Level = m_depth + 1;
        }
        if (couldStartRun)
            m_previous = TPrevious::Header;
    } else if (couldStartRun) {
        m_previous = TPrevious::NotHeader;
    }
    r.Header = r.End.Depth > r.Level;
    return r;
}

std::vector<TFoldLine> FoldLevels(TSynTorvex& hl, std::string_view text) {
    std::vector<TFoldLine> lines;
    TFoldScanner fold;
    TFoldState state;
    TRangeState range = TRangeState::Normal;
    size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const size_t e = NextLineStart(text, pos);
        // SetRange comes before SetLine because SetLine scans the first token with the range
        // already stored.
        hl.SetRange(range);
        hl.SetLine(text.substr(pos, e - pos), line);
        fold.BeginLine(state, range);
        while (!hl.GetEol()) {
            // The highlighter has already scanned this token, so GetRange gives the range after
            // it.
            fold.Token(hl.GetTokenKind(), hl.GetTokenText(), hl.GetRange());
            hl.Next();
        }
        TFoldLine r = fold.EndLine();
        // The header flag of the line before is fixed only now, once it is known whether this line
        // continues its comment run.
        if (fold.PreviousHeader() != TFoldScanner::TPrevious::Unchanged && !lines.empty())
            lines.back().Header = fold.PreviousHeader() == TFoldScanner::TPrevious::Header;
        range = hl.GetRange();
        state = r.End;
        lines.push_back(r);
        ++line;
        pos = e;
    }
    return lines;
}
