// The ".ppi"/".bnf" reader: scanner tokens, the line filter, the grammar's events and errors
// (golden files under tests/data/devices/reader), the file names and the device loading order.

#include "devices/DeviceINF.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

// Every event and error of a parse, one line each, in the order raised.
struct Recorder {
    std::string log;

    explicit Recorder(TDeviceINF& r) {
        r.OnRegister = [this](const TDeviceINF& d) {
            log += "REGISTER " + d.Name + " value=" + d.Value + "\n";
        };
        r.OnBit = [this](const TDeviceINF& d) {
            if (d.IsBit)
                log += "BIT " + d.Name + " = " + d.Register + "." + d.Value +
                       (d.Protected ? " protected" : "") + " hint=\"" + d.Hint + "\"\n";
            else
                log += "BITNAME " + d.Name + " value=" + d.Value + "\n";
        };
        r.OnField = [this](const TDeviceINF& d) {
            log += "FIELD " + d.Name + " text=\"" + d.Text + "\" range=[" + d.RangeLow + ".." +
                   d.RangeHigh + "] hint=\"" + d.Hint + "\"\n";
        };
        r.OnCore = [this](const TDeviceINF& d) { log += "CORE " + d.Value + "\n"; };
        r.OnBanks = [this](const TDeviceINF& d) { log += "BANKS " + d.Value + "\n"; };
    }
    void addErrors(const TDeviceINF& r) {
        for (const TCocoError& e : r.Errors())
            log += "ERROR " + std::to_string(e.Line) + ":" + std::to_string(e.Col) + " #" +
                   std::to_string(e.Number) + " " + r.ErrorMessage(e) + "\n";
    }
};

std::string parseLog(std::string_view bytes, bool description) {
    TDeviceINF reader;
    Recorder rec(reader);
    if (description)
        ParseDescription(reader, bytes);
    else
        ParseBitNames(reader, bytes);
    rec.addErrors(reader);
    return rec.log;
}

// The reader on a raw buffer (no line-end normalisation), for scanner and grammar cases.
std::string rawLog(std::string_view buffer) {
    TDeviceINF reader;
    Recorder rec(reader);
    reader.SourceStream() = std::string(buffer);
    reader.Parse();
    rec.addErrors(reader);
    return rec.log;
}

struct Token {
    int code;
    std::string text;
    bool operator==(const Token&) const = default;
};
void PrintTo(const Token& t, std::ostream* os) {
    *os << t.code << ":'" << t.text << "'";
}

std::vector<Token> scan(std::string_view text) {
    TDeviceINFScanner s;
    s.SourceStream() = std::string(text);
    s.Reset();
    std::vector<Token> out;
    for (int guard = 0; guard < 1000; ++guard) {
        int code = s.Get();
        out.push_back({code, std::string(s.TokenText(s.LookSym))});
        if (code == tkEOF)
            break;
    }
    return out;
}

} // namespace

TEST(DeviceINFScanner, Tokens) {
    struct Case {
        std::string_view text;
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {"Name _x1 a_B9", {{2, "Name"}, {2, "_x1"}, {2, "a_B9"}, {0, ""}}},
        {"protect Hardware REGISTERS bitnames Core BANKS",
         {{12, "protect"},
          {14, "Hardware"},
          {15, "REGISTERS"},
          {16, "bitnames"},
          {17, "Core"},
          {18, "BANKS"},
          {0, ""}}},
        {"PROTECTED CORES", {{2, "PROTECTED"}, {2, "CORES"}, {0, ""}}},
        {"0 12 007", {{3, "0"}, {3, "12"}, {3, "007"}, {0, ""}}},
        {"0X1F2A 0x0c 0XFF 0x",
         {{5, "0X"},
          {3, "1"},
          {2, "F2A"},
          {5, "0x"},
          {3, "0"},
          {2, "c"},
          {5, "0X"},
          {2, "FF"},
          {5, "0x"},
          {0, ""}}},
        {"10X", {{3, "10"}, {2, "X"}, {0, ""}}},
        {"\"a 'b' = c\"", {{4, "\"a 'b' = c\""}, {0, ""}}},
        {"\"broken\r\nx", {{19, "\"broken"}, {1, "\r"}, {2, "x"}, {0, ""}}},
        {"\"unended", {{19, "\"unended"}, {0, ""}}},
        {"= . , [ ] .. ** *",
         {{6, "="},
          {7, "."},
          {8, ","},
          {9, "["},
          {10, "]"},
          {11, ".."},
          {13, "**"},
          {19, "*"},
          {0, ""}}},
        {"[0..2]", {{9, "["}, {3, "0"}, {11, ".."}, {3, "2"}, {10, "]"}, {0, ""}}},
        {"...", {{11, ".."}, {7, "."}, {0, ""}}},
        // A comment runs to the line's end; the CR is still delivered. LF and tabs are blanks.
        {"a ' comment = \"x\r\nb", {{2, "a"}, {1, "\r"}, {2, "b"}, {0, ""}}},
        {"a\n\tb\x01\x1f", {{2, "a"}, {2, "b"}, {0, ""}}},
        {"; $ \xe9", {{19, ";"}, {19, "$"}, {19, "\xe9"}, {0, ""}}},
        // Ctrl-Z and a zero byte both end the text.
        {"a\x1a b", {{2, "a"}, {0, ""}}},
        {std::string_view("a\0b", 3), {{2, "a"}, {0, ""}}},
        {"", {{0, ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan(c.text), c.tokens) << "text: " << c.text;
}

TEST(DeviceINFScanner, PositionsCountCarriageReturns) {
    TDeviceINFScanner s;
    s.SourceStream() = "A\r\n  B";
    s.Reset();
    EXPECT_EQ(s.Get(), tkIdentifier);
    EXPECT_EQ(s.LookSym.Line, 1);
    EXPECT_EQ(s.LookSym.Col, 2);
    EXPECT_EQ(s.Get(), tkEOL);
    EXPECT_EQ(s.Get(), tkIdentifier);
    EXPECT_EQ(s.LookSym.Line, 2);
    EXPECT_EQ(s.LookSym.Col, 4);
    EXPECT_EQ(s.LookSym.Pos, 5);
}

TEST(FilterDescription, ReducesLinesToTheReaderSyntax) {
    // Each line of a file, and what the filter makes of it.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"anything before", ""},
        {"[infostart]", ""},
        {"  core = 14  ", "CORE = 14"},
        {"c = status.0, \"Hint\"", "C = STATUS.0, \"HINT\""},
        {"  [INFOEND]  ", "[INFOEND]"},
        {"between", ""},
        {"[REGSTART]", "** HARDWARE REGISTERS **"},
        {"status EQU 0x03", "STATUS=0X03"},
        {"TAB\tEQU\t1", ""},
        {"A EQU B EQU C", "A=B EQU C"},
        {"no equate here", ""},
        {"[REGEND]", ""},
        {"X EQU 1", ""},
        {"[INFOSTART]", ""},
        {"[REGSTART]", "** HARDWARE REGISTERS **"},
        {"Y EQU 2", "Y EQU 2"}, // the info section wins over the register section
    };
    std::vector<std::string> lines, expected;
    for (const auto& [in, out] : table) {
        lines.push_back(in);
        expected.push_back(out);
    }
    FilterDescription(lines);
    EXPECT_EQ(lines, expected);
}

// Each file under tests/data/devices/reader is parsed (".ppi" through the filter, ".bnf" as it
// is) and its events and errors compared with <file>.expected. Set TORVEX_UPDATE_GOLDEN=1 to
// rewrite the expected files after a deliberate change.
TEST(DeviceINF, GoldenFiles) {
    std::string dir = testing_support::testDataDir() + "/devices/reader";
    int checked = 0;
    for (const plat::DirEntry& e : plat::listDir(dir)) {
        std::string ext = plat::extractFileExt(e.name);
        if (ext != ".ppi" && ext != ".bnf")
            continue;
        std::string input = testing_support::slurp(dir + "/" + e.name);
        std::string log = parseLog(input, ext == ".ppi");
        std::string expectedPath = dir + "/" + e.name + ".expected";
        if (std::getenv("TORVEX_UPDATE_GOLDEN")) {
            EXPECT_TRUE(plat::writeFile(expectedPath, log));
        }
        EXPECT_EQ(log, testing_support::slurp(expectedPath)) << e.name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no golden files found in " << dir;
}

// One damaged third line: the first error recorded, where, and its message. An error at a line
// end is counted on the next line in column 0, since the scanner moves to the next line on
// reading the CR.
TEST(DeviceINF, ErrorMessages) {
    struct Case {
        const char* line;
        int number;
        int line_;
        int col;
        const char* message;
    };
    const Case cases[] = {
        {"C = STATUS.0, [0..7]", 12, 3, 17, "\"PROTECT\" expected"},
        {"C = STATUS 0", 7, 3, 13, "\".\" expected"},
        {"NAME 5", 6, 3, 7, "\"=\" expected"},
        {"Q = \"t\", [..7]", 3, 3, 12, "TokenInteger expected"},
        {"Q = \"t\", [0.7]", 11, 3, 13, "\"..\" expected"},
        {"Q = \"t\", [0..7, \"h\"", 10, 3, 16, "\"]\" expected"},
        {"R = STATUS.3, [PROTECT],", 4, 4, 0, "TokenString expected"},
        {"** BITNAMES", 13, 4, 0, "\"**\" expected"},
        {"** HARDWARE **", 15, 3, 14, "\"REGISTERS\" expected"},
        {"Y = \"t\", 5", 20, 3, 11, "invalid QualifierOrHint"},
        {"C = STATUS.0, 5", 21, 3, 16, "invalid ProtectOrHint"},
        {"X = ,", 22, 3, 6, "invalid RightHandSide"},
        {"** FOO **", 23, 3, 5, "invalid ToggleRegister"},
        {"CORE = X", 29, 3, 9, "invalid Number"},
        {"C = STATUS.Q", 29, 3, 13, "invalid Number"},
        {"V = 1 extra", 27, 3, 8, "this symbol not expected in DeviceINF"},
        {"[stray]", 28, 3, 2, "this symbol not expected in DeviceINF"},
        {"", 28, 4, 0, "this symbol not expected in DeviceINF"},
    };
    for (const Case& c : cases) {
        TDeviceINF reader;
        reader.SourceStream() =
            "CORE = 14\r\nBANKS = 1\r\n" + std::string(c.line) + "\r\nT = 1\r\n";
        reader.Parse();
        ASSERT_GE(reader.ErrorCount(), 1) << c.line;
        const TCocoError& e = reader.Errors().front();
        EXPECT_EQ(e.Number, c.number) << c.line;
        EXPECT_EQ(e.Line, c.line_) << c.line;
        EXPECT_EQ(e.Col, c.col) << c.line;
        EXPECT_EQ(reader.ErrorMessage(e), c.message) << c.line;
    }
}

TEST(DeviceINF, ErrorsOfTheFirstLineAndOfTheTextEnd) {
    TDeviceINF reader;
    reader.SourceStream() = "[x]\r\nCORE = 14 junk\r\n";
    reader.Parse();
    ASSERT_EQ(reader.ErrorCount(), 2);
    EXPECT_EQ(reader.Errors()[0].Number, 24); // the first line is read as an item regardless
    EXPECT_EQ(reader.ErrorMessage(reader.Errors()[0]), "invalid DeviceItem");
    EXPECT_EQ(reader.Errors()[1].Number, 27);

    reader.SourceStream() = "CORE = 14 junk\r\n";
    reader.Parse();
    ASSERT_EQ(reader.ErrorCount(), 1);
    EXPECT_EQ(reader.Errors()[0].Number, 25);

    reader.SourceStream() = "CORE = 14\r\n!\r\n";
    reader.Parse();
    ASSERT_EQ(reader.ErrorCount(), 1);
    EXPECT_EQ(reader.Errors()[0].Number, 26);

    // A last line without its CR (only a caller filling the buffer itself can do that).
    reader.SourceStream() = "CORE = 14";
    reader.Parse();
    ASSERT_EQ(reader.ErrorCount(), 1);
    EXPECT_EQ(reader.ErrorMessage(reader.Errors()[0]), "TokenEOL expected");

    // An empty text: the first line's item is missing, and so is its line end (too close to
    // the first error to be recorded).
    reader.SourceStream() = "";
    reader.Parse();
    ASSERT_EQ(reader.ErrorCount(), 1);
    EXPECT_EQ(reader.Errors()[0].Number, 24);
}

TEST(DeviceINF, MessageTableAndFallback) {
    TDeviceINF reader;
    const char* expected[] = {
        "EOF expected",           "TokenEOL expected",     "TokenIdentifier expected",
        "TokenInteger expected",  "TokenString expected",  "\"0X\" expected",
        "\"=\" expected",         "\".\" expected",        "\",\" expected",
        "\"[\" expected",         "\"]\" expected",        "\"..\" expected",
        "\"PROTECT\" expected",   "\"**\" expected",       "\"HARDWARE\" expected",
        "\"REGISTERS\" expected", "\"BITNAMES\" expected", "\"CORE\" expected",
        "\"BANKS\" expected",     "not expected",          "invalid QualifierOrHint",
        "invalid ProtectOrHint",  "invalid RightHandSide", "invalid ToggleRegister",
        "invalid DeviceItem",
    };
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(reader.ErrorMessage(i), expected[i]) << i;
    for (int i = 25; i <= 28; ++i)
        EXPECT_EQ(reader.ErrorMessage(i), "this symbol not expected in DeviceINF");
    EXPECT_EQ(reader.ErrorMessage(29), "invalid Number");
    EXPECT_EQ(reader.ErrorMessage(30), "Error: 30");
    EXPECT_EQ(reader.ErrorMessage(-1, "detail"), "Error: -1 (detail)");
    EXPECT_EQ(reader.ErrorMessage(99, "  "), "Error: 99");
}

TEST(DeviceINF, ErrorDistance) {
    // Errors closer than two tokens to the last one are not recorded; the parse goes on.
    EXPECT_EQ(rawLog("** BITNAMES **\r\nA = STATUS 1 2 3\r\nB = STATUS.4\r\n"),
              "BIT A = STATUS.1 hint=\"\"\n"
              "BIT B = STATUS.4 hint=\"\"\n"
              "ERROR 2:13 #7 \".\" expected\n");
    EXPECT_EQ(rawLog("** BITNAMES **\r\nA = STATUS 1, \"h\" x\r\n"),
              "BIT A = STATUS.1 hint=\"h\"\n"
              "ERROR 2:13 #7 \".\" expected\n"
              "ERROR 2:20 #27 this symbol not expected in DeviceINF\n");
}

TEST(DeviceINF, StateDoesNotLeakBetweenLinesOrParses) {
    TDeviceINF reader;
    std::vector<std::string> values, hints;
    std::vector<bool> prot;
    reader.OnBit = [&](const TDeviceINF& d) {
        values.push_back(d.Value);
        hints.push_back(d.Hint);
        prot.push_back(d.Protected);
    };
    reader.SourceStream() = "** BITNAMES **\r\nA = R.3, [PROTECT], \"h\"\r\nB = R.\r\n";
    reader.Parse();
    // The second line has no number: its event carries a blank value, not the 3 before it,
    // and neither the hint nor the protection of the line before.
    EXPECT_EQ(values, (std::vector<std::string>{"3", ""}));
    EXPECT_EQ(hints, (std::vector<std::string>{"h", ""}));
    EXPECT_EQ(prot, (std::vector<bool>{true, false}));

    // A new parse starts outside any section.
    values.clear();
    reader.SourceStream() = "C = R.1\r\n";
    reader.Parse();
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(reader.InBits);
    EXPECT_TRUE(reader.SourceStream().empty()) << "the buffer is emptied after a parse";
}

TEST(DeviceINF, LongTokensAreHandedOverCut) {
    std::string hint(600, 'h');
    std::string name(700, 'N');
    TDeviceINF reader;
    std::string gotHint, gotName;
    reader.OnBit = [&](const TDeviceINF& d) {
        gotHint = d.Hint;
        gotName = d.Name;
    };
    reader.SourceStream() = "** BITNAMES **\r\n" + name + " = R.1, \"" + hint + "\"\r\n";
    reader.Parse();
    EXPECT_TRUE(reader.Successful());
    EXPECT_EQ(gotName, std::string(512, 'N'));
    // 512 bytes of the token: the opening quote and 511 of the hint; the closing quote is cut.
    EXPECT_EQ(gotHint, std::string(511, 'h'));
}

TEST(DeviceINF, EventsOnlyInTheirSections) {
    // Outside any section nothing is raised; a value in the hardware section is a register,
    // in the bit section a bit name without a register.
    EXPECT_EQ(rawLog("A = 1\r\nB = R.1\r\nC = \"t\"\r\n** HARDWARE REGISTERS **\r\nD = 2\r\n"
                     "E = R.2\r\nF = \"t\"\r\n** BITNAMES **\r\nG = 3\r\n"),
              "REGISTER D value=2\nBITNAME G value=3\n");
}

TEST(DescriptionFileNames, PrefersThePFileAndIgnoresCase) {
    TempDir inc("inc");
    EXPECT_EQ(DescriptionFileName(inc.path(), "16F877"), inc.path() + "/ppi/16F877.ppi")
        << "neither exists: the name without P";
    std::string plain = inc.write("PPI/16f877.PPI", "x");
    EXPECT_EQ(DescriptionFileName(inc.path(), "16F877"), plain);
    std::string withP = inc.write("PPI/p16f877.ppi", "x");
    EXPECT_EQ(DescriptionFileName(inc.path(), "16F877"), withP);
    EXPECT_EQ(DescriptionFileName(inc.path(), "16f877"), withP);
}

TEST(DescriptionFileNames, BitNameFileBelowThePluginFolder) {
    TempDir app("app");
    plat::setAppFolderOverride(app.path());
    EXPECT_EQ(BitNameFileName("16F84"), app.path() + "/Plugin/CompilerBitnames/P16F84.bnf");
    std::string f = app.write("plugin/compilerbitnames/p16f84.BNF", "x");
    EXPECT_EQ(BitNameFileName("16F84"), f);
    EXPECT_EQ(BitNameFileName(app.path() + "/Plugin", "16F84"), f);
    plat::setAppFolderOverride("");
}

TEST(LoadDevice, BitNameFileOnlyWhenTheDescriptionHasNoBitNames) {
    TempDir d("load");
    const std::string withBits = "[REGSTART]\r\nSTATUS EQU 0X03\r\n[REGEND]\r\n[INFOSTART]\r\n"
                                 "** BITNAMES **\r\nZ = STATUS.2\r\n[INFOEND]\r\n";
    // An info section with register items only: no bit names, so the bit-name file is read.
    const std::string regsOnly = "[REGSTART]\r\nSTATUS EQU 0X03\r\n[REGEND]\r\n[INFOSTART]\r\n"
                                 "CORE = 14\r\nPORTB = 0X06\r\n[INFOEND]\r\n";
    const std::string bnf = "** BITNAMES **\r\nCarry = STATUS.0\r\n";
    std::string full = d.write("full.ppi", withBits);
    std::string bare = d.write("bare.ppi", regsOnly);
    std::string bits = d.write("bits.bnf", bnf);

    struct Case {
        std::string ppi, bnf;
        std::string log;
        TDeviceLoadResult result;
    };
    const Case cases[] = {
        {full,
         bits,
         "REGISTER STATUS value=0x03\nBIT Z = STATUS.2 hint=\"\"\n",
         {true, false, true}},
        {bare,
         bits,
         "REGISTER STATUS value=0x03\nCORE 14\nREGISTER PORTB value=0x06\n"
         "BIT Carry = STATUS.0 hint=\"\"\n",
         {true, true, true}},
        {d.file("missing.ppi"), bits, "BIT Carry = STATUS.0 hint=\"\"\n", {false, true, true}},
        {bare,
         d.file("missing.bnf"),
         "REGISTER STATUS value=0x03\nCORE 14\nREGISTER PORTB value=0x06\n",
         {true, false, false}},
        {d.file("missing.ppi"), d.file("missing.bnf"), "", {false, false, false}},
    };
    for (const Case& c : cases) {
        TDeviceINF reader;
        Recorder rec(reader);
        TDeviceLoadResult r = LoadDevice(reader, c.ppi, c.bnf);
        EXPECT_EQ(rec.log, c.log) << c.ppi << " " << c.bnf;
        EXPECT_EQ(r.DescriptionRead, c.result.DescriptionRead) << c.ppi;
        EXPECT_EQ(r.BitNameFileRead, c.result.BitNameFileRead) << c.ppi;
        EXPECT_EQ(r.BitNamesFound, c.result.BitNamesFound) << c.ppi;
        // The caller's handler is back in its slot afterwards.
        rec.log.clear();
        ParseBitNames(reader, bnf);
        EXPECT_EQ(rec.log, "BIT Carry = STATUS.0 hint=\"\"\n");
    }
}

TEST(DeviceINF, CoreAndFieldRangeConversions) {
    EXPECT_EQ(CoreFromValue("12"), 0);
    EXPECT_EQ(CoreFromValue("14"), 1);
    EXPECT_EQ(CoreFromValue("16"), 2);
    EXPECT_EQ(CoreFromValue("0x0E"), 2);
    EXPECT_EQ(CoreFromValue(""), 2);

    using R = std::pair<int, int>;
    EXPECT_EQ(FieldRange("0", "2"), R(0, 2));
    EXPECT_EQ(FieldRange("3", "3"), R(3, 3));
    EXPECT_EQ(FieldRange("", "2"), R(0, 7));
    EXPECT_EQ(FieldRange("1", ""), R(0, 7));
    EXPECT_EQ(FieldRange("x", "2"), R(0, 7));
    EXPECT_EQ(FieldRange("0", "9"), R(0, 9)) << "out-of-range bits are the register's to refuse";
    EXPECT_EQ(FieldRange("0", "99999999999"), R(0, 7));
}
