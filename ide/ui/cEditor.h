#pragma once
// The editor control: QsciScintilla with the per-keystroke costs that grow with the caret's
// distance from the start of the text taken out, and the editor operations of the environment
// (a page's caret and selection, the line commands, search and replace, special line colours,
// bookmarks), so the window only forwards to them.
//
// Two things in the editor library count characters from the start of the text on every
// change: its accessibility support converts each insert, delete and caret move to a
// character offset, and it does so for every change notification it sees. The editor
// therefore (1) gives assistive technology a plain editable-text widget instead of the
// library's text interface, and (2) asks only for the notifications sent before a change,
// raising textChanged() itself once the change is done.

#include "explorer/cCompletion.h"
#include "shell/cEditRules.h"
#include "shell/cLineColors.h"

#include <QString>
#include <Qsci/qsciscintilla.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFileItem;

/// How a search looks for its text.
struct TSearchOptions {
    bool WholeWord = false;
    bool MatchCase = false;
    bool Down = true; ///< towards the end of the text
};

class TEditor : public QsciScintilla {
    Q_OBJECT
public:
    static constexpr int kBookmarkCount = 10;
    static constexpr int kGutterWidth = 20;
    /// The gutter's markers besides the bookmarks (0-9) belong to the explorer: 14-22.
    static constexpr int kFirstExplorerMarker = 14;
    static constexpr int kLastExplorerMarker = 22;

    explicit TEditor(QWidget* parent = nullptr);

    // ---- text and places ----
    /// The shown text (valid until it next changes).
    std::string_view Bytes() const;
    TTextPoint PointAt(long pos) const;
    /// The position of a place, clamped to its line and to the text.
    long PositionAt(TTextPoint p) const;
    std::string TextRange(long start, long end) const;
    /// The word around position at: [start, end), empty when there is none. Word characters
    /// never include a line break, so the word lies on at's line.
    std::pair<long, long> WordRangeAt(long at) const;
    /// The word at the caret (selected when select is set); empty when there is none.
    QString WordAtCaret(bool select);
    /// Nothing but blanks and control characters (read until the first other character).
    bool TextBlank() const;
    /// The line (0-based) is shown in the editor's window.
    bool LineOnScreen(int line) const;

    // ---- a page's editor state ----
    /// Copies the caret and the selection into the page (character positions).
    void StorePageState(TFileItem& page) const;
    /// Puts the caret and the selection of the page back, clamped to the text, and scrolls the
    /// caret into view.
    void RestorePageState(const TFileItem& page);

    // ---- commands on lines and the selection ----
    /// "Comment" / "Uncomment" of the touched lines as one undo step; false when no line
    /// changed.
    bool LineCommand(bool comment);
    /// The selected lines, or the caret's line, move by one indentation step.
    void BlockIndent(bool indent);
    /// A case change of the selection (its length stays; the selection stays as it was).
    bool ChangeCaseOfSelection(TCaseChange change);

    // ---- search and replace ----
    /// Searches from the caret, wrapping around once, and selects the match. Without one the
    /// caret and the top line stay as they were: false.
    bool Search(const QString& text, const TSearchOptions& options);
    /// Replaces the selection (whatever it holds); false when there is none.
    bool ReplaceSelection(const QString& replacement, bool down);
    /// Replaces every occurrence in the text as one undo step; the caret keeps its line and
    /// column, the top line stays. Returns how many.
    int ReplaceAll(const QString& text, const QString& replacement, const TSearchOptions& options);

    // ---- special line colours ----
    /// Paints the given lines in their colours (one entry per line, in line order); what was
    /// painted before goes.
    void PaintLineColors(const std::vector<TLineColor>& painted);
    bool LineColorsPainted() const { return m_lineColorsPainted; }

    // ---- the gutter and the bookmarks ----
    /// The gutter for bookmarks and the explorer's marks, and the bookmark images.
    void SetUpGutter();
    /// Sets bookmark n on the caret's line, or removes it from there; the column it was set at
    /// (1-based), 0 when removed.
    int ToggleBookmark(int n);
    /// The caret goes to bookmark n, at the column it was set at.
    void GotoBookmark(int n, int column);
    /// The line of bookmark n (1-based), 0 when it is not set.
    int BookmarkLine(int n) const;

    // ---- folding, zoom and completion (cEditorFolding.cpp) ----
    /// The fold margin and folding (the lexer works out the levels while it is on).
    void SetFolding(bool on);
    bool Folding() const { return m_folding; }
    void FoldAll();
    void UnfoldAll();
    /// The fold margin's colours from the palette (also after a palette change).
    void ApplyFoldColors();
    /// The contracted fold headers, 0-based lines in order.
    std::vector<int> ContractedFolds() const;
    /// Contracts those of the lines that are fold headers.
    void RestoreContractedFolds(const std::vector<int>& lines);
    /// The caret's line is shown when a move or a search put it inside a contracted fold.
    void RevealCaretLine();
    /// The word the caret ends (word characters of the highlighter), on its line.
    QString WordBeforeCaret() const;
    /// Shows the completion list for the last prefixLength bytes before the caret; false when
    /// there is nothing to show.
    bool ShowCompletion(const std::vector<TCompletionItem>& items, int prefixLength);
    bool CompletionShown() const;
    /// Ctrl+Space is left to the environment's completion.
    void TakeCtrlSpace();

protected:
    /// The wheel with Ctrl held zooms (every page: there is one editor).
    void wheelEvent(QWheelEvent* e) override;
    /// A new palette reaches the fold margin here, once this control's palette has changed
    /// (the window hears of it before its children do).
    void changeEvent(QEvent* e) override;

public:
private:
    void onModified(int position, int modificationType);
    long search(const QByteArray& what, long from, long to, long flags);
    bool m_changePending = false;
    bool m_lineColorsPainted = false;
    bool m_folding = false;
    bool m_completionImages = false;
    int m_wheelZoom = 0; ///< wheel delta with Ctrl held, not yet a whole zoom step
};
