// The ".znd" grammar: tokens, productions, semantic actions and every reachable message.

#include "language/SymDatabaseParse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A value of -1 means its callback was never called. override_ is stored as 1 or 0 so that it can
// be told apart from that.
struct Result {
    std::vector<int> errors;
    std::vector<TSymDatabaseItem> items;
    int core = -1;
    std::string device;
    int osc = -1;
    int override_ = -1;
};

// The callbacks capture r by reference and are used only inside Parse, before r is returned. Each
// keyword item is copied out of its unique_ptr, and only the error numbers are kept, in the order
// they were reported.
Result parse(const std::string& text) {
    Result r;
    TSymDatabaseParse p;
    p.OnDefaultCore = [&](uint8_t c) { r.core = c; };
    p.OnDefaultDevice = [&](const std::string& d) { r.device = d; };
    p.OnDefaultOsc = [&](int32_t o) { r.osc = o; };
    p.OnDefaultOverride = [&](bool v) { r.override_ = v ? 1 : 0; };
    p.OnKeyword = [&](std::unique_ptr<TSymDatabaseItem> it) { r.items.push_back(*it); };
    p.SourceStream() = text;
    p.Parse();
    for (const auto& e : p.Errors())
        r.errors.push_back(e.Number);
    return r;
}

// Wraps a body in the opening and closing DATABASE lines with CRLF line ends.
std::string wrap(const std::string& body) {
    return "DATABASE\r\n" + body + "\r\nEND DATABASE\r\n";
}

} // namespace

TEST(SymDatabaseParse, ErrorsOfMalformedFiles) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> errors;
    };
    // Every failing case expects exactly one number. In "stray token ends the items", for example,
    // junk ends the item list, END is then expected, and the KEY after it brings no further error.
    const Case cases[] = {
        {"valid", wrap("CORE = DC12"), {}},
        {"no DATABASE", "KEY (\"a\") HINT = \"x\" ENDKEY END DATABASE", {4}},
        {"empty file", "", {4}},
        {"no items", "DATABASE END DATABASE", {38}},
        {"missing =", wrap("CORE DC14"), {7}},
        {"stray token ends the items", wrap("CORE = DC14 junk KEY (\"a\") HINT=\"\" ENDKEY"), {5}},
        {"missing final DATABASE", "DATABASE CORE = DC14 END", {4}},
        {"invalid default core", wrap("CORE = DC15"), {34}},
        {"device needs a string", wrap("DEVICE = 16F84"), {2}},
        {"osc needs a number", wrap("OSC = \"4\""), {3}},
        {"override needs an identifier", wrap("OVERRIDE = \"true\""), {1}},
        {"key needs (", wrap("KEY \"a\") HINT = \"x\" ENDKEY"), {15}},
        {"key needs )", wrap("KEY (\"a\" HINT = \"x\" ENDKEY"), {16}},
        {"key list needs strings", wrap("KEY (a) HINT = \"x\" ENDKEY"), {2}},
        {"key needs an item", wrap("KEY (\"a\") ENDKEY"), {29}},
        {"key needs ENDKEY", "DATABASE KEY (\"a\") HINT = \"x\"", {17}},
        {"stray token in key", wrap("KEY (\"a\") HINT = \"x\" foo ENDKEY"), {35}},
        {"core list needs [", wrap("KEY (\"a\") DEVICECORE = DC14 ] ENDKEY"), {20}},
        {"core list needs ]", wrap("KEY (\"a\") DEVICECORE = [DC14 DC16] ENDKEY"), {21}},
        {"invalid core", wrap("KEY (\"a\") DEVICECORE = [DC15] ENDKEY"), {28}},
        {"highlighter needs an identifier", wrap("KEY (\"a\") HIGHLIGHTER = 3 ENDKEY"), {1}},
        {"string broken by a line end", wrap("KEY (\"a\") HINT = \"x\r\ny\" ENDKEY"), {2}},
        {"lone minus", wrap("KEY (\"a\") HELP = \"f\" - \"t\" ENDKEY"), {35}},
        {"comments are skipped",
         "; c\r\nDATABASE ' x KEY\r\nCORE = DC16 ;\r\nEND DATABASE ' y",
         {}},
        {"text after the end is not read", wrap("OSC = 1") + "garbage (((", {}},
        {"Ctrl-Z ends the text", "DATABASE OSC = 1 \x1a END DATABASE", {5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.text).errors, c.errors) << c.name;
}

// Messages 35 and 36 share the same text.
TEST(SymDatabaseParse, MessagesByNumber) {
    TSymDatabaseParse p;
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "EOF expected"},
        {1, "TokenIdentifier expected"},
        {2, "TokenString expected"},
        {3, "TokenNumber expected"},
        {4, "\"DATABASE\" expected"},
        {5, "\"END\" expected"},
        {6, "\"CORE\" expected"},
        {7, "\"=\" expected"},
        {8, "\"DC12\" expected"},
        {9, "\"DC14\" expected"},
        {10, "\"DC16\" expected"},
        {11, "\"DEVICE\" expected"},
        {12, "\"OSC\" expected"},
        {13, "\"OVERRIDE\" expected"},
        {14, "\"KEY\" expected"},
        {15, "\"(\" expected"},
        {16, "\")\" expected"},
        {17, "\"ENDKEY\" expected"},
        {18, "\",\" expected"},
        {19, "\"DEVICECORE\" expected"},
        {20, "\"[\" expected"},
        {21, "\"]\" expected"},
        {22, "\"DCALL\" expected"},
        {23, "\"HIGHLIGHTER\" expected"},
        {24, "\"HINT\" expected"},
        {25, "\"HELP\" expected"},
        {26, "\"->\" expected"},
        {27, "not expected"},
        {28, "invalid Core"},
        {29, "invalid Item"},
        {30, "this symbol not expected in DefaultOverride"},
        {31, "this symbol not expected in DefaultOSC"},
        {32, "this symbol not expected in DefaultDevice"},
        {33, "this symbol not expected in DefaultCore"},
        {34, "invalid DefaultCore"},
        {35, "this symbol not expected in KeyItem"},
        {36, "this symbol not expected in KeyItem"},
        {37, "invalid DefaultItem"},
        {38, "invalid DatabaseItem"},
        {39, "Error: 39"},
        {-1, "Error: -1"},
    };
    for (const auto& [n, msg] : expected)
        EXPECT_EQ(p.ErrorMessage(n), msg) << n;
    // A detail string is added in parentheses after the number.
    EXPECT_EQ(p.ErrorMessage(40, "detail"), "Error: 40 (detail)");
}

TEST(SymDatabaseParse, ErrorPositions) {
    TSymDatabaseParse p;
    p.SourceStream() = "DATABASE\r\n  KEY (\"a\") HINT = \"x\" foo ENDKEY\r\nEND DATABASE";
    p.Parse();
    ASSERT_EQ(p.ErrorCount(), 1);
    EXPECT_EQ(p.Errors()[0].Line, 2);
    EXPECT_EQ(p.Errors()[0].Col, 23 + 2); // "foo" is byte 23 of the line; byte 0 is column 2
}

TEST(SymDatabaseParse, Defaults) {
    // The core word matches in any letter case and is handed over as 0, 1 or 2 for DC12, DC14 and
    // DC16. The device comes out in upper case.
    auto r = parse(wrap("CORE = dc16 DEVICE = \"16f628a\" OSC = 20 OVERRIDE = TRUE"));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.core, 2);
    EXPECT_EQ(r.device, "16F628A");
    EXPECT_EQ(r.osc, 20);
    EXPECT_EQ(r.override_, 1);
    EXPECT_EQ(parse(wrap("CORE = DC12")).core, 0);
    EXPECT_EQ(parse(wrap("CORE = DC14")).core, 1);
    EXPECT_EQ(parse(wrap("CORE = DC15")).core, 1); // invalid: reported, and core 14 set
    // An OSC number this large hands over 4 rather than its own value.
    EXPECT_EQ(parse(wrap("OSC = 99999999999999")).osc, 4);
    // Only TRUE, in any letter case, gives 1; any other identifier gives 0.
    EXPECT_EQ(parse(wrap("OVERRIDE = yes")).override_, 0);
    EXPECT_EQ(parse(wrap("OVERRIDE = tRuE")).override_, 1);
}

TEST(SymDatabaseParse, KeyItemsCopyTheTemplateForEachName) {
    // One KEY with three names hands over three items that differ only in Name. DC12 and DC16 set
    // bits 0 and 2, giving 0b101, and KeywordUSER gives kind 16.
    auto r = parse(wrap("KEY (\"High\", \"LOW\", \"toggle\")\r\n"
                        "  DEVICECORE = [DC12, DC16]\r\n"
                        "  HIGHLIGHTER = KeywordUSER\r\n"
                        "  HINT = \"Sets <b>a pin</b>.\"\r\n"
                        "  HELP = \"basic.chm\" -> \"high.htm\"\r\n"
                        "ENDKEY"));
    ASSERT_TRUE(r.errors.empty());
    ASSERT_EQ(r.items.size(), 3u);
    const char* names[] = {"High", "LOW", "toggle"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.items[i].Name, names[i]);
        EXPECT_EQ(r.items[i].Kind, 16);
        EXPECT_EQ(r.items[i].Cores, 0b101);
        EXPECT_EQ(r.items[i].Hint, "Sets <b>a pin</b>.");
        EXPECT_EQ(r.items[i].HelpFile, "basic.chm");
        EXPECT_EQ(r.items[i].HelpTopic, "high.htm");
    }
}

TEST(SymDatabaseParse, ItemDefaultsAndOverwrites) {
    struct Case {
        const char* body;
        int kind;
        int cores;
        const char* hint;
        const char* helpFile;
        const char* helpTopic;
    };
    // Without HIGHLIGHTER the kind is 12, and without DEVICECORE the mask is 7, all three cores.
    // An unknown highlighter word leaves the kind as it was, 12 or an earlier 3. A later
    // DEVICECORE or HINT replaces the earlier value. A HELP without -> sets only the file and
    // leaves an earlier topic in place.
    const Case cases[] = {
        {"HINT = \"h\"", 12, 7, "h", "", ""},
        {"HIGHLIGHTER = keyworduser", 16, 7, "", "", ""},
        {"HIGHLIGHTER = NotAKind", 12, 7, "", "", ""},
        {"HIGHLIGHTER = Keyword HIGHLIGHTER = NotAKind", 3, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordPreprocessor", 4, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordDeclare", 18, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordAsm", 13, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordImportant", 21, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordMacro", 19, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordInternalVariable", 22, 7, "", "", ""},
        {"HIGHLIGHTER = KeywordDevice", 17, 7, "", "", ""},
        {"DEVICECORE = [DC16]", 12, 4, "", "", ""},
        {"DEVICECORE = [DCALL]", 12, 7, "", "", ""},
        {"DEVICECORE = [DC12] DEVICECORE = [DC14]", 12, 2, "", "", ""},
        {"HINT = \"a\" HINT = \"b\"", 12, 7, "b", "", ""},
        {"HELP = \"http://example.org/x\"", 12, 7, "", "http://example.org/x", ""},
        {"HELP = \"f.chm\" -> \"t.htm\" HELP = \"g.pdf\"", 12, 7, "", "g.pdf", "t.htm"},
        {"HINT = \"\"", 12, 7, "", "", ""},
    };
    for (const auto& c : cases) {
        auto r = parse(wrap(std::string("KEY (\"k\") ") + c.body + " ENDKEY"));
        ASSERT_TRUE(r.errors.empty()) << c.body;
        ASSERT_EQ(r.items.size(), 1u) << c.body;
        const auto& it = r.items[0];
        EXPECT_EQ(it.Kind, c.kind) << c.body;
        EXPECT_EQ(it.Cores, c.cores) << c.body;
        EXPECT_EQ(it.Hint, c.hint) << c.body;
        EXPECT_EQ(it.HelpFile, c.helpFile) << c.body;
        EXPECT_EQ(it.HelpTopic, c.helpTopic) << c.body;
    }
}

TEST(SymDatabaseParse, LongStringsKeepTheir510FirstBytes) {
    // The first byte is changed so that a wrong kept slice, such as the last 510 bytes, would
    // fail.
    std::string hint(3000, 'h');
    hint[0] = 'A';
    auto r = parse(wrap("KEY (\"k\") HINT = \"" + hint + "\" ENDKEY"));
    ASSERT_TRUE(r.errors.empty());
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].Hint, hint.substr(0, 510));
    std::string exact(510, 'e');
    r = parse(wrap("KEY (\"k\") HINT = \"" + exact + "\" ENDKEY"));
    EXPECT_EQ(r.items[0].Hint, exact);
}

TEST(SymDatabaseParse, EntriesBeforeAnErrorAreHandedOver) {
    // The first item is handed over before CORE = DC15 fails, and nothing after the error is read,
    // so "two" never arrives.
    auto r = parse(
        wrap("KEY (\"one\") HINT = \"1\" ENDKEY CORE = DC15 KEY (\"two\") HINT=\"2\" ENDKEY"));
    EXPECT_EQ(r.errors, (std::vector<int>{34}));
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].Name, "one");
}

TEST(SymDatabaseParse, KindWords) {
    // Matching ignores letter case but must cover the whole word, so "keywords" and the empty word
    // both give -1.
    EXPECT_EQ(TSymDatabaseParse::KindOfHighlighterWord("KEYWORD"), 3);
    EXPECT_EQ(TSymDatabaseParse::KindOfHighlighterWord("keywordinternalvariable"), 22);
    EXPECT_EQ(TSymDatabaseParse::KindOfHighlighterWord("keywords"), -1);
    EXPECT_EQ(TSymDatabaseParse::KindOfHighlighterWord(""), -1);
}
