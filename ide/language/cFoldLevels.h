#pragma once
// Fold levels of BASIC source, worked out from the highlighter's tokens: which lines open a
// block (IF ... THEN, FOR, WHILE, REPEAT, DO, SELECT, PROC, ASM, a block comment, a run of
// comment lines), which close one, and how deep each line lies. The editor's lexer feeds the
// tokens it already scans for colouring, so folding costs no second pass over the text; a
// line's result depends only on the state carried from the line before, so an edit is
// refolded from its line on.

#include "language/SynHighlighterTORVEX.h"

#include <cstdint>
#include <string_view>
#include <vector>

/// What is carried from the end of one line to the start of the next.
struct TFoldState {
    int32_t Depth = 0;        ///< open blocks
    bool InAsm = false;       ///< inside ASM ... ENDASM: only ENDASM counts
    bool CommentLine = false; ///< the line was nothing but a ' or ; comment
    bool CommentRun = false;  ///< ... and continued a run of such lines

    bool operator==(const TFoldState&) const = default;

    /// The state in the 23 bits an editor keeps per line.
    static constexpr int kMaxDepth = (1 << 20) - 1;
    uint32_t Pack() const;
    static TFoldState Unpack(uint32_t bits);
};

/// The fold facts of one line.
struct TFoldLine {
    int32_t Level = 0;   ///< depth of the line itself
    bool Header = false; ///< the lines after it lie deeper until a line of its level or less
    TFoldState End;      ///< the state after the line
};

/// Works out one line at a time from its tokens.
class TFoldScanner {
public:
    /// Starts a line: in is the state after the line before, range the highlighter's range at
    /// the line's start.
    void BeginLine(const TFoldState& in, TRangeState range);
    /// One token of the line, in order, with the highlighter's range after it.
    void Token(uint8_t kind, std::string_view text, TRangeState rangeAfter);
    /// Ends the line.
    TFoldLine EndLine();
    /// Set by EndLine when the line continues a run of comment lines that the line before
    /// started: that line becomes a fold header. A comment line that starts a run is never a
    /// header until the next line says so; PreviousHeader tells the line before whether it is
    /// (a value, when the line before was a comment line that could start a run).
    enum class TPrevious : uint8_t { Unchanged, Header, NotHeader };
    TPrevious PreviousHeader() const { return m_previous; }

private:
    void open();
    void close();
    void statementWord(std::string_view word);

    TFoldState m_in;
    int32_t m_depth = 0;
    int32_t m_lowest = 0;    ///< lowest depth reached by a close before an open
    bool m_closed = false;   ///< a close happened on the line
    bool m_reopened = false; ///< ... and an open after it (ELSE, NEXT : FOR)
    bool m_inAsm = false;
    bool m_atStatement = true;   ///< the next word starts a statement
    bool m_lineIf = false;       ///< an IF whose THEN has not been seen
    bool m_thenSeen = false;     ///< ... THEN seen, nothing after it yet
    bool m_singleLineIf = false; ///< statements followed THEN: the rest of the line is its body
    bool m_afterEnd = false;     ///< END started the statement: the next word may make a close
    bool m_onlyComments = true;  ///< nothing but spaces and ' ; comments so far
    bool m_sawComment = false;
    bool m_startedInBlock = false;
    TRangeState m_range = TRangeState::Normal;
    TPrevious m_previous = TPrevious::Unchanged;
};

/// The fold facts of every line of a text (lines end with CR LF, LF or CR), scanned with the
/// highlighter from the first line. For tests, tools and measurements; the editor folds
/// while it colours.
std::vector<TFoldLine> FoldLevels(TSynTorvex& highlighter, std::string_view text);
