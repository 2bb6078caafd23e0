// The line scanner shared by the merge, the device lookup and the message mapping, the INCLUDE
// statement reader and the line splitter.

#include "frontend/Global_functions.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tvplus;

// The cases show that '$' and '%' count as number characters, that '$' also counts as a word
// character, and that '_' is a letter but not an alphanumeric. Bytes above 0x7F are never word
// characters.
TEST(Scanner, CharacterClasses) {
    for (char c : std::string("0123456789$%"))
        EXPECT_TRUE(IsNumberChar(c)) << c;
    for (char c : std::string("azAZ_"))
        EXPECT_TRUE(IsLetter(c)) << c;
    for (char c : std::string(" \t-+.\"'#\x80\xe9"))
        EXPECT_FALSE(IsWordChar(c)) << int(c);
    EXPECT_TRUE(IsWordChar('$'));
    EXPECT_FALSE(IsAlnumChar('_'));
    EXPECT_FALSE(IsAlnumChar('$'));
    EXPECT_TRUE(IsAlnumChar('7'));
}

TEST(Scanner, SkipBlanks) {
    // Each case starts a scanner at `start` and expects SkipBlanks to return the character it
    // stops on and to leave Position there. A start at or past the end returns '\0' and does not
    // move.
    struct Case {
        const char* line;
        size_t start;
        char result;
        size_t endPos;
    } cases[] = {
        {"  abc", 0, 'a', 2},  {"\t\tx", 0, 'x', 2}, {"abc", 1, 'b', 1},
        {"ab  ", 2, ' ', 3},   // blanks to the end: stays on the last character
        {"ab \t", 2, ' ', 3},  // a tab there is returned as a blank
        {"abc", 3, '\0', 3},   // at the end: 0, no move
        {"abc", 10, '\0', 10}, // past the end
        {"", 0, '\0', 0},
    };
    for (const auto& c : cases) {
        TLineScanner s(c.line, c.start);
        EXPECT_EQ(s.SkipBlanks(), c.result) << c.line << " @" << c.start;
        EXPECT_EQ(s.Position(), c.endPos) << c.line << " @" << c.start;
    }
}

TEST(Scanner, Words) {
    // ReadWord skips leading blanks and lower-cases the word. "$1F" stays one word because '$' is
    // a word character, and a start past the end gives an empty word.
    EXPECT_EQ(ReadWord("  Error 2,14: x", 0), "error");
    EXPECT_EQ(ReadWord("$1F,3", 0), "$1f");
    EXPECT_EQ(ReadWord("abc", 5), "");
    EXPECT_EQ(ReadWord("", 0), "");
    EXPECT_EQ(ReadWord("INCLUDE_X \"a\"", 0), "include_x");
    EXPECT_EQ(ReadAlnumWord("Device=16F84", 0), "device");
    // ReadAlnumWord gives nothing when the first character is '_', because '_' is not
    // alphanumeric.
    EXPECT_EQ(ReadAlnumWord("_16F84", 0), "");
    EXPECT_EQ(ReadAlnumWord("16f877a;x", 0), "16f877a");

    // Traced on "error 1,5: x y ": ReadWord stops on the blank at 5, Step passes it, then "1".
    // Step passes ',', then "5". SkipBlanks stays on ':', and Step moves onto the blank before
    // 'x'.
    TLineScanner s("error 1,5: x y ");
    EXPECT_EQ(s.ReadWord(), "error");
    EXPECT_EQ(s.Position(), 5u);
    s.Step();
    EXPECT_EQ(s.ReadWord(), "1");
    s.Step();
    EXPECT_EQ(s.ReadWord(), "5");
    s.SkipBlanks();
    s.Step();
    // From that blank, RestOfLine drops the leading blank but keeps the trailing one. It also
    // consumes the line, so a second call returns "".
    EXPECT_EQ(s.RestOfLine(), "x y ");
    EXPECT_EQ(s.RestOfLine(), "");
    // Stepping far past the end is allowed, and ReadWord and Current then read as at the end.
    s.Step(100);
    EXPECT_EQ(s.ReadWord(), "");
    EXPECT_EQ(s.Current(), '\0');
}

TEST(Scanner, WordsOfAnyLength) {
    // A 100000-character word checks that no fixed word or line buffer cuts the result.
    std::string longWord(100000, 'a');
    EXPECT_EQ(ReadWord("  " + longWord + " next", 0), longWord);
    TLineScanner s{std::string_view(longWord)};
    EXPECT_EQ(s.RestOfLine().size(), longWord.size());
}

// The keyword must be a whole word in any case. The name is upper-cased, a closing quote is
// optional, and a single quote ends the name but stays in it. Without a double quote, the line is
// still an include but has no name.
TEST(IncludeStatement, Forms) {
    struct Case {
        const char* text;
        bool isInclude;
        bool quoted;
        const char* name;
    } cases[] = {
        {"INCLUDE \"lcd.inc\"", true, true, "LCD.INC"},
        {"include \"lcd.inc\"", true, true, "LCD.INC"},
        {"  \tInclude\t\"a b.inc\" ' comment", true, true, "A B.INC"},
        {"INCLUDE\"x.inc\"", true, true, "X.INC"},
        {"INCLUDE \"unterminated.inc", true, true, "UNTERMINATED.INC"},
        {"INCLUDE \"ab'cd.inc\"", true, true, "AB'"}, // a single quote ends the name, kept
        {"INCLUDE \"\"", true, true, ""},
        {"INCLUDE \"Sub\\b.inc\"", true, true, "SUB\\B.INC"},
        {"Include lcd.inc", true, false, ""},
        {"INCLUDE", true, false, ""},
        {"INCLUDE 'x'", true, false, ""},
        {"MYINCLUDE \"a.inc\"", false, false, ""},
        {"INCLUDE_X \"a.inc\"", false, false, ""},
        {"INCLUDE$ \"a.inc\"", false, false, ""},
        {"' INCLUDE \"a.inc\"", false, false, ""},
        {"", false, false, ""},
        {"\xe9INCLUDE \"a\"", false, false, ""},
    };
    for (const auto& c : cases) {
        TIncludeStatement st = ReadIncludeStatement(c.text);
        EXPECT_EQ(st.IsInclude, c.isInclude) << c.text;
        EXPECT_EQ(st.Quoted, c.quoted) << c.text;
        EXPECT_EQ(st.Name, c.name) << c.text;
    }
}

TEST(IncludeStatement, LongNamesAreReadWhole) {
    std::string name(5000, 'n');
    TIncludeStatement st = ReadIncludeStatement("INCLUDE \"" + name + "\"");
    EXPECT_EQ(st.Name, std::string(5000, 'N'));
}

TEST(LineReader, SplitsLikeTheTextFileRules) {
    auto split = [](std::string_view text) {
        std::vector<std::string> out;
        TLineReader r(text);
        std::string_view line;
        while (r.Next(line))
            out.emplace_back(line);
        return out;
    };
    // CR LF, a lone LF and a lone CR each end one line. A final line end adds no empty line, so
    // "\r\r\n\n" gives three empty lines.
    EXPECT_EQ(split("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(split("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(split("\r\n"), (std::vector<std::string>{""}));
    EXPECT_EQ(split("\n\n"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(split("\r\r\n\n"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(split(""), (std::vector<std::string>{}));

    // The same answer as the platform's splitter on any mix of line ends.
    std::mt19937 rng(7);
    // '\0' is in the alphabet so that embedded zero bytes must be split the same way as other
    // characters.
    const char alphabet[] = {'a', ' ', '\r', '\n', '\0', 'b'};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        size_t n = rng() % 40;
        for (size_t i = 0; i < n; ++i)
            text += alphabet[rng() % sizeof alphabet];
        EXPECT_EQ(split(text), plat::splitLines(text)) << round;
    }
}

TEST(Scanner, TrimRight) {
    // Trailing tabs and control bytes such as \r and \x01 are trimmed like blanks. Leading blanks
    // are kept.
    EXPECT_EQ(TrimRightView("abc \t\r\x01"), "abc");
    EXPECT_EQ(TrimRightView("  "), "");
    EXPECT_EQ(TrimRightView(" a b "), " a b");
}
