// Fold levels over the highlighter's tokens: blocks of every kind, nesting, one-line forms,
// unbalanced blocks, block words inside comments and strings, runs of comment lines, and the
// state carried from line to line.

#include "language/cFoldLevels.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In this table a closing line such as NEXT or WEND keeps the level of the body it ends, and only
// the line after it drops one level. ELSE and ELSEIF sit one level out and open a fold again.
// Header is true when the line raises the depth for the lines below it.
struct Line {
    const char* Text;
    int Level;
    bool Header;
};

// A case's lines are joined and folded as one text, so a state carried from one line to the next
// stays inside its case.
struct Case {
    const char* Name;
    std::vector<Line> Lines;
};

// Each line's depth and whether it opens a fold, as an editor shows them.
const Case kCases[] = {
    {"for next",
     {{"FOR i = 0 TO 7", 0, true},
      {"  TOGGLE PORTB.0", 1, false},
      {"NEXT", 1, false},
      {"x = 1", 0, false}}},
    {"nested loops and ifs",
     {{"WHILE PORTA.0 = 1", 0, true},
      {"  FOR i = 0 TO 3", 1, true},
      {"    IF i = 2 THEN", 2, true},
      {"      HIGH LED", 3, false},
      {"    ENDIF", 3, false},
      {"  NEXT i", 2, false},
      {"WEND", 1, false},
      {"END", 0, false}}},
    {"else and elseif split the branches",
     {{"IF t > 30 THEN", 0, true},
      {"  HIGH FAN", 1, false},
      {"ELSEIF t < 25 THEN", 0, true},
      {"  LOW FAN", 1, false},
      {"ELSE", 0, true},
      {"  x = 0", 1, false},
      {"END IF", 1, false},
      {"y = 1", 0, false}}},
    {"one-line if opens nothing",
     {{"IF PORTA.0 = 0 THEN GOTO Pressed", 0, false},
      {"If x Then High LED Else Low LED", 0, false},
      {"IF x THEN NEXT", 0, false},
      {"IF ready THEN ' block form with a comment", 0, true},
      {"  HIGH LED", 1, false},
      {"EndIf", 1, false}}},
    {"letter case and the other blocks",
     {{"repeat", 0, true},
      {"  inc tries", 1, false},
      {"until tries = 5", 1, false},
      {"Do", 0, true},
      {"Loop", 1, false},
      {"Select key", 0, true},
      {"  Case 1", 1, false},
      {"EndSelect", 1, false},
      {"SELECT k", 0, true},
      {"END SELECT", 1, false},
      {"PROC Double(v AS WORD) AS WORD", 0, true},
      {"  RESULT = v * 2", 1, false},
      {"ENDPROC", 1, false}}},
    {"asm block hides block words",
     {{"ASM", 0, true},
      {"  movlw 5", 1, false},
      {"  next ; not a loop here", 1, false},
      {"ENDASM", 1, false},
      {"@ for the assembler", 0, false}}},
    {"statements after a colon and labels",
     {{"Main: FOR i = 0 TO 3", 0, true},
      {"NEXT : FOR j = 0 TO 3", 0, true},
      {"  x = 1 : NEXT", 1, false},
      {"FOR k = 0 TO 1 : NEXT", 0, false},
      {"Again: GOTO Again", 0, false}}},
    {"block words in strings, comments and names",
     {{"PRINT \"FOR WHILE\"", 0, false},
      {"x = 1 ' FOR i = 0 TO 3", 0, false},
      {"Forward = Next_1", 0, false},
      {"Ending = 0", 0, false}}},
    {"block comment spanning lines, with block words inside",
     {{"(* FOR i = 0 TO 3", 0, true},
      {"   WHILE 1", 1, false},
      {"   NEXT *) x = 1", 1, false},
      {"y = 2", 0, false},
      {"(* one line *) FOR i = 0 TO 1", 0, true},
      {"NEXT", 1, false}}},
    {"block comment inside a block",
     {{"FOR i = 0 TO 3", 0, true},
      {"  (* note", 1, true},
      {"     ENDIF *)", 2, false},
      {"NEXT", 1, false}}},
    {"unbalanced: closers without openers change nothing",
     {{"NEXT", 0, false},
      {"WEND", 0, false},
      {"FOR i = 0 TO 1", 0, true},
      {"NEXT", 1, false},
      {"ENDIF", 0, false}}},
    {"unbalanced: an opener without its closer folds to the end",
     {{"WHILE 1", 0, true},
      {"  FOR i = 0 TO 1", 1, true},
      {"  x = 1", 2, false},
      {"WEND", 2, false},
      {"y = 1", 1, false}}},
    {"runs of comment lines",
     {{"' one comment line alone", 0, false},
      {"x = 1", 0, false},
      {"' a run", 0, true},
      {"; of three", 1, false},
      {"  ' lines", 1, false},
      {"FOR i = 0 TO 1", 0, true},
      {"  ' inside", 1, true},
      {"  ' a block", 2, false},
      {"NEXT", 1, false}}},
    {"an if without then opens nothing", {{"IF x = 1", 0, false}, {"x = 2", 0, false}}},
};

// Every line ends with CRLF, the last one too, so the scan gives exactly one fold line per table
// line. The size check in the tests depends on that count.
std::string joined(const Case& c) {
    std::string s;
    for (const Line& l : c.Lines)
        s += std::string(l.Text) + "\r\n";
    return s;
}

// The highlighter gets db's address, and members are built in declaration order, so db must stay
// declared first. The database starts in a fresh temporary directory with nothing loaded, which
// the keyword test relies on before it loads its own KEY entry.
struct FoldTest : testing::Test {
    TSymDatabase db{testing_support::TempDir("fold").path() + "/app", ""};
    TSynTorvex hl{&db};
};

// Each case is folded from its own top. The size is asserted before indexing so that a short
// result cannot be read past its end.
TEST_F(FoldTest, LevelsAndHeadersOfEachLine) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TFoldLine> got = FoldLevels(hl, joined(c));
        ASSERT_EQ(got.size(), c.Lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(c.Lines[i].Text);
            EXPECT_EQ(got[i].Level, c.Lines[i].Level);
            EXPECT_EQ(got[i].Header, c.Lines[i].Header);
        }
    }
}

TEST_F(FoldTest, KeywordsOfTheDatabaseFoldAsPlainNames) {
    // The scanner gives keywords their own kinds; folding reads the words whatever the kind.
    ASSERT_TRUE(db.LoadText("DATABASE\nKEY (\"For\", \"Next\", \"If\", \"Then\", \"EndIf\") "
                            "HIGHLIGHTER = Keyword ENDKEY\nEND DATABASE\n"));
    // After the KEY entry loads, these lowercase words come out as keyword tokens. They must still
    // fold: "for" opens at level 0, "if" opens at level 1, and after "next" the depth is back to
    // 0.
    const auto got = FoldLevels(hl, "for i = 0 to 1\r\nif x then\r\nendif\r\nnext\r\n");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].Header);
    EXPECT_TRUE(got[1].Header);
    EXPECT_EQ(got[1].Level, 1);
    EXPECT_EQ(got[3].End.Depth, 0);
}

TEST_F(FoldTest, LineByLineFromACarriedStateMatchesAWholeScan) {
    // The editor refolds from an edited line with the state kept at the line before; that must
    // give what a scan from the top gives.
    std::string text;
    // Every case is joined into one text, so the restart points below land on lines whose carried
    // state and block-comment range differ.
    for (const Case& c : kCases)
        text += joined(c);
    const auto whole = FoldLevels(hl, text);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        // Every piece ends with CRLF, including the last, so find always succeeds here. Each piece
        // keeps its own line end.
        const size_t e = text.find("\r\n", pos) + 2;
        lines.push_back(text.substr(pos, e - pos));
        pos = e;
    }
    ASSERT_EQ(lines.size(), whole.size());
    TFoldScanner fold;
    for (size_t from : {size_t(0), size_t(7), lines.size() / 2, lines.size() - 3}) {
        TFoldState state = from ? TFoldState::Unpack(whole[from - 1].End.Pack()) : TFoldState{};
        // The range at a line's start is the block-comment state of the line before.
        TRangeState range = TRangeState::Normal;
        // The lines before the restart go only through the highlighter, to learn the block-comment
        // range at the restart line. The fold scanner is not fed these lines.
        for (size_t i = 0; i < from; ++i) {
            hl.SetRange(range);
            hl.SetLine(lines[i], int(i));
            while (!hl.GetEol())
                hl.Next();
            range = hl.GetRange();
        }
        // Per line, the order is: set the range, set the line, start the scanner with the carried
        // state and range, feed every token, then end the line. The returned end state becomes the
        // next line's start state.
        for (size_t i = from; i < lines.size(); ++i) {
            hl.SetRange(range);
            hl.SetLine(lines[i], int(i));
            fold.BeginLine(state, range);
            while (!hl.GetEol()) {
                fold.Token(hl.GetTokenKind(), hl.GetTokenText(), hl.GetRange());
                hl.Next();
            }
            const TFoldLine r = fold.EndLine();
            range = hl.GetRange();
            state = r.End;
            EXPECT_EQ(r.Level, whole[i].Level) << "from " << from << " line " << i;
            EXPECT_EQ(r.End, whole[i].End) << "from " << from << " line " << i;
        }
    }
}

// 12345 and each of the three flags survive a round trip. A depth above kMaxDepth comes back as
// kMaxDepth, and the packed value stays below 2^23.
TEST(FoldState, PackKeepsEveryFieldAndClampsTheDepth) {
    const TFoldState s{12345, true, false, true};
    EXPECT_EQ(TFoldState::Unpack(s.Pack()), s);
    const TFoldState deep{TFoldState::kMaxDepth + 10, false, true, false};
    EXPECT_EQ(TFoldState::Unpack(deep.Pack()).Depth, TFoldState::kMaxDepth);
    EXPECT_LT(deep.Pack(), 1u << 23);
}

} // namespace
