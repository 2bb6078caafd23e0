/*
 * Table tests for the text helpers: integer parsing, the fallback of StrToIntDef, splitting on
 * every kind of line end, ASCII-only case folding and trimming, and UTF-8 checking with a Latin-1
 * round trip.
 */
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(TextUtil, IntegerRuleTable) {
    struct Case {
        const char* text;
        // An empty value means the text is rejected. Leading blanks are allowed, but not trailing
        // letters, inner blanks, fractions, a bare prefix or a '%' prefix. Hex is marked by '$',
        // 'x' or '0x' in either case, and a sign may come before '$'.
        std::optional<int64_t> value;
    } cases[] = {
        {"42", 42},       {"  42", 42},      {"-7", -7},       {"+7", 7},
        {"$1F", 31},      {"x1f", 31},       {"X1F", 31},      {"0x1F", 31},
        {"0XfF", 255},    {"-$10", -16},     {"", std::nullopt}, {"  ", std::nullopt},
        {"12a", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt}, {"4 2", std::nullopt},
        {"1.5", std::nullopt}, {"%101", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInteger(c.text), c.value) << "text: '" << c.text << "'";
}

TEST(TextUtil, StrToIntDefFallsBackAndWrapsHex) {
    EXPECT_EQ(StrToIntDef("junk", -3), -3);
    // $FFFFFFFF is 4294967295, which comes back as -1, while the decimal 99999999999 gives the
    // default 5.
    EXPECT_EQ(StrToIntDef("$FFFFFFFF", 0), -1);
    EXPECT_EQ(StrToIntDef("99999999999", 5), 5);
}

TEST(TextUtil, SplitLinesOnEveryLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << "text: " << testing::PrintToString(c.text);
    // Every line, the last one included, ends with CR LF, so three lines give three pairs.
    EXPECT_EQ(joinLinesCRLF({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(TextUtil, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(toLowerAscii("AbC\xC4[_]"), "abc\xC4[_]");
    EXPECT_TRUE(iequals("PORTB", "portb"));
    EXPECT_FALSE(iequals("\xC4", "\xE4"));
    EXPECT_EQ(ifind("Include \"LCD.INC\"", "lcd.inc"), 9u);
    EXPECT_EQ(trim(" \t x y \r\n"), "x y");
}

TEST(TextUtil, Utf8DetectionAndLatin1RoundTrip) {
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(isValidUtf8("caf\xE9"));         // Latin-1 e-acute
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));         // cut short
    std::string latin;
    // Every byte value from 1 to 255 must survive the trip to UTF-8 and back.
    for (int c = 1; c < 256; ++c)
        latin += char(c);
    auto back = utf8ToLatin1(latin1ToUtf8(latin));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, latin);
    EXPECT_FALSE(utf8ToLatin1("\xE2\x82\xAC")); // the euro sign has no Latin-1 byte
}
