// The rules of the editing commands: touched lines, comment and uncomment with their selection
// moves, the case changes, and the special line colours.

#include "shell/cEditRules.h"
#include "shell/cLineColors.h"

#include <gtest/gtest.h>
#include <ostream>

// Found by argument lookup, so it lives beside the type.
std::ostream& operator<<(std::ostream& os, const TTextPoint& p) {
    return os << "(" << p.Line << "," << p.Column << ")";
}

namespace {

TEST(EditRules, TouchedLines) {
    struct Row {
        TTextPoint start, end;
        TLineRange lines;
    } rows[] = {
        {{4, 3}, {4, 3}, {4, 4}},   // caret only: its line
        {{4, 99}, {4, 99}, {4, 4}}, // caret beyond the line's end
        {{2, 1}, {2, 5}, {2, 2}},   // inside one line
        {{2, 3}, {5, 2}, {2, 5}},   // the lines between count too
        {{2, 1}, {3, 1}, {2, 3}},   // ending at column 1 touches that line
        {{7, 2}, {3, 4}, {3, 7}},   // given end first
        {{0, 1}, {0, 1}, {1, 1}},   // nonsense lines become line 1
    };
    for (const Row& r : rows)
        EXPECT_EQ(TouchedLines(r.start, r.end), r.lines) << r.start << "-" << r.end;
}

struct LineRow {
    const char* name;
    int firstLine;
    std::vector<std::string_view> lines;
    TTextPoint selStart, selEnd;
    std::vector<TLineChange> changes;
    TTextPoint newStart, newEnd;
};

void check(const LineRow& r, const TLineCommandResult& got) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(got.Changes, r.changes);
    EXPECT_EQ(got.SelStart, r.newStart);
    EXPECT_EQ(got.SelEnd, r.newEnd);
}

TEST(EditRules, Comment) {
    const LineRow rows[] = {
        // The sign goes before the indentation and the caret stays after the same character.
        {"indented line", 5, {"  x = 1"}, {5, 4}, {5, 4}, {{5, 0}}, {5, 5}, {5, 5}},
        {"caret at column 1", 1, {"x"}, {1, 1}, {1, 1}, {{1, 0}}, {1, 2}, {1, 2}},
        {"caret beyond the end", 1, {"ab"}, {1, 9}, {1, 9}, {{1, 0}}, {1, 4}, {1, 4}},
        {"blank line", 3, {"  \t"}, {3, 2}, {3, 2}, {}, {3, 2}, {3, 2}},
        {"empty line", 3, {""}, {3, 1}, {3, 1}, {}, {3, 1}, {3, 1}},
        // Three lines, one blank: two change and the end moves right by two.
        {"three lines one blank",
         1,
         {"a", "", "b"},
         {1, 1},
         {3, 2},
         {{1, 0}, {3, 0}},
         {1, 2},
         {3, 3}},
        // A selection down to column 1 of the next line comments that line too.
        {"end at column 1", 1, {"a", "b"}, {1, 1}, {2, 1}, {{1, 0}, {2, 0}}, {1, 2}, {2, 2}},
        // The start moves right also when its blank line stayed as it was.
        {"start on a blank line", 1, {"  ", "x"}, {1, 1}, {2, 2}, {{2, 0}}, {1, 2}, {2, 3}},
        // On an empty line one position right is inside the line break: the line's end.
        {"start on an empty line", 1, {"", "x"}, {1, 1}, {2, 1}, {{2, 0}}, {1, 1}, {2, 2}},
        {"selection inside one line", 2, {"print x"}, {2, 3}, {2, 6}, {{2, 0}}, {2, 4}, {2, 7}},
        // Columns count characters: the two bytes of "é" are one column.
        {"wide characters", 1, {"é = 1"}, {1, 2}, {1, 2}, {{1, 0}}, {1, 3}, {1, 3}},
        {"all blank selection", 1, {"", " "}, {1, 1}, {2, 2}, {}, {1, 1}, {2, 2}},
    };
    for (const LineRow& r : rows) {
        TLineBlock b{r.firstLine, r.lines, r.selStart, r.selEnd};
        check(r, CommentLines(b));
    }
}

TEST(EditRules, Uncomment) {
    const LineRow rows[] = {
        // Two blanks, the sign, a blank and x: the sign goes, the rest stays.
        {"blanks before the sign", 1, {"  ' x"}, {1, 6}, {1, 6}, {{1, 2}}, {1, 5}, {1, 5}},
        {"tab before the sign", 1, {"\t'x"}, {1, 4}, {1, 4}, {{1, 1}}, {1, 3}, {1, 3}},
        {"sign after code", 1, {"x = 1 ' note"}, {1, 3}, {1, 3}, {}, {1, 3}, {1, 3}},
        {"semicolon comment", 1, {"; note"}, {1, 3}, {1, 3}, {}, {1, 3}, {1, 3}},
        {"no sign", 1, {"x"}, {1, 2}, {1, 2}, {}, {1, 2}, {1, 2}},
        {"empty line", 1, {""}, {1, 1}, {1, 1}, {}, {1, 1}, {1, 1}},
        // Only the first sign goes.
        {"two signs", 1, {"''x"}, {1, 4}, {1, 4}, {{1, 0}}, {1, 3}, {1, 3}},
        // The caret does not move before column 1.
        {"caret at column 1", 1, {"'x"}, {1, 1}, {1, 1}, {{1, 0}}, {1, 1}, {1, 1}},
        {"two of three lines",
         1,
         {"'a", "b", "'c"},
         {1, 1},
         {3, 3},
         {{1, 0}, {3, 0}},
         {1, 1},
         {3, 2}},
        // The start moves left also when its own line did not change.
        {"start on an unchanged line", 1, {"ab", "'c"}, {1, 2}, {2, 3}, {{2, 0}}, {1, 1}, {2, 2}},
        // An end at column 1 of a line whose sign went ends up at the end of the line before.
        {"end at column 1", 4, {"'a", "'b"}, {4, 1}, {5, 1}, {{4, 0}, {5, 0}}, {4, 1}, {4, 2}},
        // Only the sign selected: the selection shrinks to the caret.
        {"sign selected", 1, {"'x"}, {1, 1}, {1, 2}, {{1, 0}}, {1, 1}, {1, 1}},
    };
    for (const LineRow& r : rows) {
        TLineBlock b{r.firstLine, r.lines, r.selStart, r.selEnd};
        check(r, UncommentLines(b));
    }
}

TEST(EditRules, CommentThenUncommentRestoresTheLines) {
    // The changes are offsets into the original lines: applying them must give the text back.
    std::vector<std::string> lines = {"  x = 1", "", "\ty = 2"};
    TLineBlock b{1, {lines[0], lines[1], lines[2]}, {1, 3}, {3, 2}};
    const TLineCommandResult c = CommentLines(b);
    std::vector<std::string> commented = lines;
    for (const TLineChange& ch : c.Changes)
        commented[size_t(ch.Line - 1)].insert(size_t(ch.Offset), "'");
    EXPECT_EQ(commented, (std::vector<std::string>{"'  x = 1", "", "'\ty = 2"}));
    TLineBlock b2{1, {commented[0], commented[1], commented[2]}, c.SelStart, c.SelEnd};
    const TLineCommandResult u = UncommentLines(b2);
    std::vector<std::string> back = commented;
    for (const TLineChange& ch : u.Changes)
        back[size_t(ch.Line - 1)].erase(size_t(ch.Offset), 1);
    EXPECT_EQ(back, lines);
    EXPECT_EQ(u.SelStart, (TTextPoint{1, 3}));
    EXPECT_EQ(u.SelEnd, (TTextPoint{3, 2}));
}

TEST(EditRules, CaseChanges) {
    struct Row {
        TCaseChange change;
        const char* in;
        const char* out;
    } rows[] = {
        {TCaseChange::Upper, "Hello, w\xC3\xB6rld_1", "HELLO, W\xC3\xB6RLD_1"},
        {TCaseChange::Lower, "HeLLo \xC3\x96 X", "hello \xC3\x96 x"},
        {TCaseChange::Lower, "", ""},
        {TCaseChange::Sentence, "hello. WORLD", "Hello. World"},
        {TCaseChange::Sentence, "' note", "' Note"},
        {TCaseChange::Sentence, "a.. b", "A.. b"},
        {TCaseChange::Sentence, "x = 1. y = 2", "X = 1. Y = 2"},
        {TCaseChange::Sentence, "why? ok! FINE", "Why? Ok! Fine"},
        {TCaseChange::Sentence, "1st. no", "1st. No"},
        {TCaseChange::Sentence, "; end\r\nnext", "; End\r\nnext"},
        {TCaseChange::Sentence, "end.\r\n\r\nnext", "End.\r\n\r\nNext"},
        {TCaseChange::Sentence, "\"quoted\" text", "\"quoted\" text"},
        {TCaseChange::Words, "my_var.value", "My_Var.Value"},
        {TCaseChange::Words, "x(a,b)", "X(a,b)"},
        {TCaseChange::Words, "print \"hello world\"", "Print \"Hello World\""},
        {TCaseChange::Words, "a(b)", "A(b)"},
        {TCaseChange::Words, "don't STOP", "Don't Stop"},
        {TCaseChange::Words, "a\tb;c\r\nd", "A\tb;C\r\nD"},
        // Bytes outside A-Z and a-z neither change nor end a word's start.
        {TCaseChange::Words,
         "\xC3\x84"
         "BC def",
         "\xC3\x84"
         "Bc Def"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ChangeCase(r.in, r.change), r.out) << r.in;
}

TEST(LineColors, ListKeepsTheFirstEntryOfALine) {
    TLineColorList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Find(3), nullptr);
    EXPECT_FALSE(list.Remove(3));
    list.Add(3, MakeColorRef(1, 2, 3), MakeColorRef(4, 5, 6));
    list.Add(7, 0x111111, 0x222222);
    list.Add(3, 0x333333, 0x444444);
    ASSERT_EQ(list.Count(), 3);
    ASSERT_NE(list.Find(3), nullptr);
    EXPECT_EQ(*list.Find(3), (TLineColor{3, MakeColorRef(4, 5, 6), MakeColorRef(1, 2, 3)}));
    EXPECT_EQ(ColorRefRed(list.Find(3)->BackColor), 1);
    EXPECT_EQ(ColorRefGreen(list.Find(3)->BackColor), 2);
    EXPECT_EQ(ColorRefBlue(list.Find(3)->BackColor), 3);
    // Removing the line removes the first entry; the second then counts.
    EXPECT_TRUE(list.Remove(3));
    ASSERT_NE(list.Find(3), nullptr);
    EXPECT_EQ(list.Find(3)->BackColor, 0x333333u);
    EXPECT_EQ(list.Count(), 2);
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Find(7), nullptr);
}

TEST(LineColors, PaintedColoursWithTheHighlightOnTop) {
    TLineColorList list;
    list.Add(9, 0x000009, 0x000090);
    list.Add(2, 0x000002, 0x000020);
    list.Add(9, 0x0000AA, 0x0000BB); // hidden by the first entry of line 9
    list.Add(0, 0x000001, 0x000001); // no such line
    THighlightedLine none;
    EXPECT_EQ(PaintedLineColors(&list, none),
              (std::vector<TLineColor>{{2, 0x000020, 0x000002}, {9, 0x000090, 0x000009}}));

    THighlightedLine lit{9, 0x800000, 0xFFFFFF};
    EXPECT_EQ(PaintedLineColors(&list, lit),
              (std::vector<TLineColor>{{2, 0x000020, 0x000002}, {9, 0xFFFFFF, 0x800000}}));
    lit.Line = 5;
    EXPECT_EQ(PaintedLineColors(&list, lit),
              (std::vector<TLineColor>{
                  {2, 0x000020, 0x000002}, {5, 0xFFFFFF, 0x800000}, {9, 0x000090, 0x000009}}));
    // Without a page only the highlight is painted; the default highlight is white on dark red.
    THighlightedLine defaults;
    defaults.Line = 1;
    EXPECT_EQ(PaintedLineColors(nullptr, defaults),
              (std::vector<TLineColor>{{1, 0xFFFFFF, 0x000080}}));
    EXPECT_TRUE(PaintedLineColors(nullptr, none).empty());
}

TEST(EditRules, SmartTabColumn) {
    struct Case {
        const char* above;
        int column;
        int expected;
    };
    // Columns are 0-based display columns with a tab width of 4.
    const Case cases[] = {
        {"dim  x as byte", 0, 5},   // from inside a word: past it and the blanks after it
        {"dim  x as byte", 3, 5},   // from a blank: to the next word
        {"dim  x as byte", 5, 7},   // from a word's start: to the word after it
        {"dim  x as byte", 10, -1}, // in the last word: no guide
        {"dim", 8, -1},             // beyond the line above
        {"a   ", 0, -1},            // only blanks follow
        {"\tx = 1", 0, 4},          // a tab reaches the next tab stop
        {"\tx = 1", 2, 4},          // a column inside a tab counts as the tab
        {"if a\tthen", 3, 8},       // a tab between words
        {"\xC3\xA9  b", 0, 3},      // a character of two bytes takes one column
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmartTabColumn(c.above, c.column, 4), c.expected)
            << "'" << c.above << "' from column " << c.column;
}

} // namespace
