#include "ui/cEditor.h"

#include "shell/cFileItem.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <iterator>

namespace {

using Sci = QsciScintillaBase;

/// The indicator that paints the text colour of specially coloured lines; its value is the
/// colour, so one indicator serves every colour.
constexpr int kLineTextIndicator = 30;
/// Background markers for specially coloured lines, one per colour shown at a time. The
/// bookmarks use 0-9 and the explorer's marks 14-22; the fold margin's symbols are 25-31, so
/// those come last and are left out while folding is on.
constexpr int kLineBackMarkers[] = {24, 23, 13, 12, 11, 10, 31, 30, 29, 28, 27, 26, 25};
constexpr size_t kLineBackMarkersBesideFolds = 6;

QAccessibleInterface* editorAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TEditor") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

QColor toQColor(TColorRef c) {
    return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c));
}

/// The colour of the pool closest to c (when a page shows more colours than there are
/// markers).
size_t nearestColour(const std::vector<TColorRef>& pool, TColorRef c) {
    size_t best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < pool.size(); ++i) {
        const long dr = long(ColorRefRed(pool[i])) - ColorRefRed(c);
        const long dg = long(ColorRefGreen(pool[i])) - ColorRefGreen(c);
        const long db = long(ColorRefBlue(pool[i])) - ColorRefBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

/// The gutter image of bookmark n: its digit on a small tab.
QPixmap bookmarkImage(int n) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1F, 0x4E, 0x9A));
    p.setBrush(QColor(0xCF, 0xE2, 0xFF));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(n));
    return pm;
}

long searchFlags(const TSearchOptions& o) {
    return (o.WholeWord ? Sci::SCFIND_WHOLEWORD : 0) | (o.MatchCase ? Sci::SCFIND_MATCHCASE : 0);
}

} // namespace

TEditor::TEditor(QWidget* parent) : QsciScintilla(parent) {
    // Installed after the library's own factory (made by the base class constructor), so it
    // is asked first.
    static const bool installed = [] {
        QAccessible::installFactory(editorAccessible);
        return true;
    }();
    (void)installed;

    SendScintilla(SCI_SETMODEVENTMASK,
                  static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE |
                                             SC_MOD_CHANGEMARKER));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                onModified(position, type);
            });
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] { RevealCaretLine(); });
}

void TEditor::onModified(int /*position*/, int modificationType) {
    if (!(modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) || m_changePending)
        return;
    // The text changes right after this notification; listeners hear of it from the event
    // loop, once for a burst of changes (a paste, a replace-all, an undo of many steps).
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit textChanged();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Text and places.

std::string_view TEditor::Bytes() const {
    const auto length = size_t(SendScintilla(SCI_GETLENGTH));
    const char* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return text ? std::string_view(text, length) : std::string_view();
}

TTextPoint TEditor::PointAt(long pos) const {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long column = SendScintilla(SCI_COUNTCHARACTERS, lineStart, pos);
    return {int(line + 1), int(column + 1)};
}

long TEditor::PositionAt(TTextPoint p) const {
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    const long line = std::clamp<long>(p.Line - 1, 0, lines - 1);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, line);
    if (p.Column <= 1)
        return lineStart;
    const long pos = SendScintilla(SCI_POSITIONRELATIVE, lineStart, long(p.Column - 1));
    return pos <= 0 || pos > lineEnd ? lineEnd : pos;
}

std::string TEditor::TextRange(long start, long end) const {
    if (end <= start)
        return {};
    std::string bytes(size_t(end - start) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.resize(size_t(end - start));
    return bytes;
}

std::pair<long, long> TEditor::WordRangeAt(long at) const {
    const long start = SendScintilla(SCI_WORDSTARTPOSITION, static_cast<unsigned long>(at), 1L);
    const long end = SendScintilla(SCI_WORDENDPOSITION, static_cast<unsigned long>(at), 1L);
    return {start, end};
}

QString TEditor::WordAtCaret(bool select) {
    const auto [start, end] = WordRangeAt(SendScintilla(SCI_GETCURRENTPOS));
    if (end <= start)
        return {};
    if (select)
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), end);
    return QString::fromStdString(TextRange(start, end));
}

bool TEditor::TextBlank() const {
    // Asked at every selection change: the text is read until its first visible character
    // rather than copied.
    for (const char c : Bytes())
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

bool TEditor::LineOnScreen(int line) const {
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long onScreen = SendScintilla(SCI_LINESONSCREEN);
    const long shown = SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
    return SendScintilla(SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) && shown >= first &&
           shown < first + std::max(1L, onScreen);
}

// ---------------------------------------------------------------------------------------------
// A page's editor state.

void TEditor::StorePageState(TFileItem& page) const {
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    auto charPos = [this](long pos) {
        return int32_t(SendScintilla(SCI_COUNTCHARACTERS, 0, pos) + 1);
    };
    if (anchor != caret) {
        page.SelStart = charPos(std::min(anchor, caret));
        page.SelEnd = charPos(std::max(anchor, caret));
    } else {
        page.SelStart = page.SelEnd = 0;
    }
    const TTextPoint p = PointAt(caret);
    page.CaretY = p.Line;
    page.CaretX = p.Column;
    page.FoldedLines = ContractedFolds();
}

void TEditor::RestorePageState(const TFileItem& page) {
    // The view forgets its folds with its document: the page's come back first, so a caret
    // inside one opens it again.
    RestoreContractedFolds(page.FoldedLines);
    // Selection and caret: character positions, clamped to the text.
    const long length = SendScintilla(SCI_GETLENGTH);
    auto posOfChar = [&](int32_t n) -> long {
        if (n <= 1)
            return 0;
        const long p = SendScintilla(SCI_POSITIONRELATIVE, 0, long(n - 1));
        return p <= 0 ? length : p;
    };
    const long caret = PositionAt({page.CaretY, page.CaretX});
    if (page.SelStart > 0 && page.SelEnd > page.SelStart) {
        const long selStart = posOfChar(page.SelStart);
        const long selEnd = posOfChar(page.SelEnd);
        // The caret stays at the end of the selection it was at.
        if (caret == selStart)
            SendScintilla(SCI_SETSEL, selEnd, selStart);
        else
            SendScintilla(SCI_SETSEL, selStart, selEnd);
    } else {
        SendScintilla(SCI_GOTOPOS, caret);
    }
    SendScintilla(SCI_SCROLLCARET);
}

// ---------------------------------------------------------------------------------------------
// Commands on lines and the selection.

bool TEditor::LineCommand(bool comment) {
    if (isReadOnly())
        return false;
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    TLineBlock block;
    block.SelStart = PointAt(std::min(anchor, caret));
    block.SelEnd = PointAt(std::max(anchor, caret));
    const TLineRange lines = TouchedLines(block.SelStart, block.SelEnd);
    block.FirstLine = lines.First;
    const std::string_view text = Bytes();
    for (int line = lines.First; line <= lines.Last; ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, long(line - 1));
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, long(line - 1));
        block.Lines.push_back(text.substr(size_t(start), size_t(end - start)));
    }
    const TLineCommandResult r = comment ? CommentLines(block) : UncommentLines(block);
    if (r.Changes.empty())
        return false;
    SendScintilla(SCI_BEGINUNDOACTION);
    // From the last line up, so the earlier lines' positions still hold.
    for (auto it = r.Changes.rbegin(); it != r.Changes.rend(); ++it) {
        const long pos = SendScintilla(SCI_POSITIONFROMLINE, long(it->Line - 1)) + it->Offset;
        if (comment)
            SendScintilla(SCI_INSERTTEXT, uintptr_t(pos), "'");
        else
            SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(pos), 1L);
    }
    SendScintilla(SCI_ENDUNDOACTION);
    const long newStart = PositionAt(r.SelStart);
    const long newEnd = PositionAt(r.SelEnd);
    // The caret stays at the end of the selection it was at.
    if (caret < anchor)
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(newEnd), newStart);
    else
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(newStart), newEnd);
    return true;
}

void TEditor::BlockIndent(bool indent) {
    if (isReadOnly())
        return;
    int first = 0, index = 0, last = 0, lastIndex = 0;
    getSelection(&first, &index, &last, &lastIndex);
    if (first < 0) {
        getCursorPosition(&first, &index);
        last = first;
    } else if (last > first && lastIndex == 0) {
        // A block selected down to the start of a line ends on the line before.
        --last;
    }
    beginUndoAction();
    for (int line = first; line <= last; ++line) {
        if (indent)
            this->indent(line);
        else
            unindent(line);
    }
    endUndoAction();
}

bool TEditor::ChangeCaseOfSelection(TCaseChange change) {
    if (!hasSelectedText() || isReadOnly())
        return false;
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long start = std::min(anchor, caret);
    const long end = std::max(anchor, caret);
    const std::string before = TextRange(start, end);
    const std::string after = ChangeCase(before, change);
    if (after == before)
        return false;
    // Same length (only ASCII letters change): the selection stays as it was.
    SendScintilla(SCI_SETTARGETSTART, start);
    SendScintilla(SCI_SETTARGETEND, end);
    SendScintilla(SCI_REPLACETARGET, uintptr_t(after.size()), after.c_str());
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Search and replace.

long TEditor::search(const QByteArray& what, long from, long to, long flags) {
    SendScintilla(SCI_SETSEARCHFLAGS, flags);
    SendScintilla(SCI_SETTARGETSTART, from);
    SendScintilla(SCI_SETTARGETEND, to);
    return SendScintilla(SCI_SEARCHINTARGET, uintptr_t(what.size()), what.data());
}

bool TEditor::Search(const QString& text, const TSearchOptions& options) {
    if (text.isEmpty())
        return false;
    const QByteArray what = text.toUtf8();
    const long flags = searchFlags(options);
    const bool down = options.Down;
    auto findFrom = [&](long from) {
        const long pos = search(what, from, down ? SendScintilla(SCI_GETLENGTH) : 0L, flags);
        if (pos < 0)
            return false;
        const long end = SendScintilla(SCI_GETTARGETEND);
        // The caret goes to the end the search moves on from.
        if (down)
            SendScintilla(SCI_SETSEL, static_cast<unsigned long>(pos), end);
        else
            SendScintilla(SCI_SETSEL, static_cast<unsigned long>(end), pos);
        return true;
    };
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // From the caret, past a selected match rather than into it again.
    if (findFrom(down ? std::max(anchor, caret) : std::min(anchor, caret)))
        return true;
    const int top = firstVisibleLine();
    // Once more over the whole text: from its start, or upwards from its very end (the last
    // line's start would miss what stands on the last line).
    if (findFrom(down ? 0L : SendScintilla(SCI_GETLENGTH)))
        return true;
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    setFirstVisibleLine(top);
    return false;
}

bool TEditor::ReplaceSelection(const QString& replacement, bool down) {
    if (!hasSelectedText() || isReadOnly())
        return false;
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    replaceSelectedText(replacement);
    // Searching up goes on before the replacement, not into it.
    if (!down)
        SendScintilla(SCI_GOTOPOS, start);
    return true;
}

int TEditor::ReplaceAll(const QString& text, const QString& replacement,
                        const TSearchOptions& options) {
    if (text.isEmpty() || isReadOnly())
        return 0;
    const QByteArray what = text.toUtf8();
    const QByteArray with = replacement.toUtf8();
    const long flags = searchFlags(options);
    const bool down = options.Down;
    const TTextPoint caret = PointAt(SendScintilla(SCI_GETCURRENTPOS));
    const int top = firstVisibleLine();
    int count = 0;
    SendScintilla(SCI_BEGINUNDOACTION);
    long from = down ? 0 : SendScintilla(SCI_GETLENGTH);
    for (;;) {
        const long pos = search(what, from, down ? SendScintilla(SCI_GETLENGTH) : 0L, flags);
        if (pos < 0)
            break;
        const long replaced = SendScintilla(SCI_REPLACETARGET, uintptr_t(with.size()), with.data());
        ++count;
        // Never into the replacement itself: it may hold the search text again.
        from = down ? pos + replaced : pos;
        if (!down && from == 0)
            break;
    }
    SendScintilla(SCI_ENDUNDOACTION);
    // The caret goes back to its line and column, as far as they still exist.
    SendScintilla(SCI_GOTOPOS, PositionAt(caret));
    setFirstVisibleLine(top);
    return count;
}

// ---------------------------------------------------------------------------------------------
// Special line colours.

void TEditor::PaintLineColors(const std::vector<TLineColor>& painted) {
    // Everything painted before goes, also what another page left in this document.
    const size_t markers = m_folding ? kLineBackMarkersBesideFolds : std::size(kLineBackMarkers);
    for (size_t i = 0; i < markers; ++i)
        markerDeleteAll(kLineBackMarkers[i]);
    SendScintilla(SCI_SETINDICATORCURRENT, kLineTextIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    m_lineColorsPainted = false;

    const int count = lines();
    std::vector<TColorRef> pool; // the background colour of each marker in use
    for (const TLineColor& c : painted) {
        if (c.Line > count)
            break;
        auto it = std::find(pool.begin(), pool.end(), c.BackColor);
        size_t slot = size_t(it - pool.begin());
        if (it == pool.end()) {
            if (pool.size() < markers) {
                pool.push_back(c.BackColor);
                const int marker = kLineBackMarkers[slot];
                markerDefine(QsciScintilla::Background, marker);
                setMarkerBackgroundColor(toQColor(c.BackColor), marker);
            } else {
                slot = nearestColour(pool, c.BackColor);
            }
        }
        markerAdd(c.Line - 1, kLineBackMarkers[slot]);
        const long start = SendScintilla(SCI_POSITIONFROMLINE, long(c.Line - 1));
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, long(c.Line - 1));
        SendScintilla(SCI_SETINDICATORVALUE,
                      long(c.TextColor & SC_INDICVALUEMASK) | SC_INDICVALUEBIT);
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
        m_lineColorsPainted = true;
    }
}

// ---------------------------------------------------------------------------------------------
// The gutter and the bookmarks.

void TEditor::SetUpGutter() {
    setMarginType(1, QsciScintilla::SymbolMargin);
    setMarginWidth(1, kGutterWidth);
    unsigned gutterMask = (1u << kBookmarkCount) - 1;
    for (int marker = kFirstExplorerMarker; marker <= kLastExplorerMarker; ++marker)
        gutterMask |= 1u << marker;
    setMarginMarkerMask(1, int(gutterMask));
    for (int n = 0; n < kBookmarkCount; ++n)
        markerDefine(bookmarkImage(n), n);
    SendScintilla(SCI_INDICSETSTYLE, kLineTextIndicator, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFLAGS, kLineTextIndicator, SC_INDICFLAG_VALUEBEFORE);
}

int TEditor::ToggleBookmark(int n) {
    if (n < 0 || n >= kBookmarkCount)
        return 0;
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    if (markersAtLine(line) & (1u << n)) {
        markerDelete(line, n);
        return 0;
    }
    markerDeleteAll(n);
    markerAdd(line, n);
    return PointAt(SendScintilla(SCI_GETCURRENTPOS)).Column;
}

void TEditor::GotoBookmark(int n, int column) {
    if (n < 0 || n >= kBookmarkCount)
        return;
    const int line = markerFindNext(0, 1u << n);
    if (line < 0)
        return;
    SendScintilla(SCI_GOTOPOS, PositionAt({line + 1, std::max(column, 1)}));
}

int TEditor::BookmarkLine(int n) const {
    if (n < 0 || n >= kBookmarkCount)
        return 0;
    const int line = markerFindNext(0, 1u << n);
    return line < 0 ? 0 : line + 1;
}
