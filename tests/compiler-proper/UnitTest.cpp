// The compiler's pure parts: merged-file reading, preprocessing, tokens and syntax, device
// descriptions, exact delays, HEX reading, results lines and command lines.

#include "compiler/cAssembler.h"
#include "compiler/cCompilerDriver.h"
#include "compiler/cDelay.h"
#include "compiler/cDevice.h"
#include "compiler/cHexFile.h"
#include "compiler/cLexer.h"
#include "compiler/cMergedFile.h"
#include "compiler/cParser.h"
#include "compiler/cPreprocessor.h"
#include "compiler/cResultsFile.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

using namespace tvc;
using testing_support::slurp;
using testing_support::testDataDir;

// ---------------------------------------------------------------- merged file

TEST(MergedFile, PrefixesMarkersAndFileTable) {
    // A length of 0 means the text is not a prefix. The length runs through ']': 5 for "[1,0]", 8
    // for "[12,345]". File and index are checked only when parsing succeeds. The rejected cases
    // are a non-digit index, a missing '[' or ']', empty text, and a number too large to read.
    struct {
        const char* line;
        int file, index;
        size_t length;
    } prefixes[] = {{"[1,0]DEVICE", 1, 0, 5}, {"[12,345]", 12, 345, 8}, {"[1,x]", 0, 0, 0},
                    {"1,0]", 0, 0, 0},        {"[1,2", 0, 0, 0},        {"", 0, 0, 0},
                    {"[99999999999,1]", 0, 0, 0}};
    for (const auto& c : prefixes) {
        TLinePrefix p = parseLinePrefix(c.line);
        EXPECT_EQ(p.length, c.length) << c.line;
        if (c.length) {
            EXPECT_EQ(p.file, c.file);
            EXPECT_EQ(p.index, c.index);
        }
    }
    // A marker is "_PP_FRF", then S (start) or E (end), then the file number, then a comma. The
    // path is everything after that first comma, so "/a,b.bas" stays whole. Any other letter gives
    // None.
    TFileMarker s = parseFileMarker("_PP_FRF S 2,C:\\w\\LCD.INC");
    EXPECT_EQ(s.kind, TMarkerKind::Start);
    EXPECT_EQ(s.file, 2);
    EXPECT_EQ(s.path, "C:\\w\\LCD.INC");
    EXPECT_EQ(parseFileMarker("_PP_FRF E 1,/a,b.bas").path, "/a,b.bas");
    EXPECT_EQ(parseFileMarker("_PP_FRF X 1,/a").kind, TMarkerKind::None);
    EXPECT_EQ(parseFileMarker("SYMBOL X = 1").kind, TMarkerKind::None);

    // Only ";FILE Fn = path" lines inside ";{" … ";}" count, keyed by n, and a path may contain
    // spaces.
    auto files = parseFileTable("\tLIST\r\n;{\r\n;FILE F1 = /w/main.bas\r\n;FILE F2 = /w/lcd "
                                "one.inc\r\n;}\r\n");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[2], "/w/lcd one.inc");
}

// The four marker lines are dropped, leaving 6 of 10 lines. followedByFile marks the line just
// before a start marker, here the INCLUDE. Positions come from the prefixes: lines[4] is
// "[1,2]END", so its line is 2.
TEST(MergedFile, LinesKnowTheirFileAndResolvedIncludes) {
    std::string bin = "[1,0]_PP_FRF S 1,/w/main.bas\r\n[1,0]DEVICE 16F84\r\n"
                      "[1,1]INCLUDE \"lcd.inc\"\r\n[2,0]_PP_FRF S 2,/w/lcd.inc\r\n"
                      "[2,0]SYMBOL X = 1\r\n[2,1]\r\n[2,2]_PP_FRF E 2,/w/lcd.inc\r\n"
                      "[1,2]END\r\n[1,3]\r\n[1,0]_PP_FRF E 1,/w/main.bas\r\n";
    TMergedSource m = parseMergedSource(bin);
    ASSERT_EQ(m.lines.size(), 6u);
    EXPECT_EQ(m.lines[1].text, "INCLUDE \"lcd.inc\"");
    EXPECT_TRUE(m.lines[1].followedByFile);
    EXPECT_FALSE(m.lines[0].followedByFile);
    EXPECT_EQ(m.lines[2].pos.file, 2);
    EXPECT_EQ(m.lines[4].pos.line, 2);
    EXPECT_EQ(m.markerPaths.at(2), "/w/lcd.inc");

    // Text without prefixes is read as file 1, with lines numbered from 0.
    TMergedSource plain = parseMergedSource("DEVICE 16F84\nEND\n");
    ASSERT_EQ(plain.lines.size(), 2u);
    EXPECT_EQ(plain.lines[0].pos.file, 1);
    EXPECT_EQ(plain.lines[0].pos.line, 0);
    EXPECT_EQ(plain.lines[1].pos.line, 1);
}

// ---------------------------------------------------------------- preprocessor

namespace {
// Gives each line a "[1,k]" prefix, joins the lines with CRLF, and preprocesses them. Prefixes are
// stripped from the output by their parsed length. Each output line ends in "\n", and directive
// lines come back empty.
std::string preprocess(const std::string& text, TDiagnostics& d) {
    TPreprocessor pp;
    std::vector<std::string> lines;
    int k = 0;
    for (const auto& l : plat::splitLines(text))
        lines.push_back("[1," + std::to_string(k++) + "]" + l);
    auto out = plat::splitLines(pp.run(plat::joinLinesCRLF(lines), d));
    std::string joined;
    for (auto& l : out)
        joined += l.substr(parseLinePrefix(l).length) + "\n";
    return joined;
}
} // namespace

// Text after ";", "'" and REM is not replaced, nor text inside (* *). An indented $DEFINE is still
// a directive.
TEST(Preprocessor, SubstitutionRules) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$DEFINE A 5\nx = A + a", "\nx = 5 + 5\n"},             // names in any letter case
        {"$DEFINE A 5\nAB = A_1 + 1A", "\nAB = A_1 + 1A\n"},     // whole names only
        {"$DEFINE P PORTB.0\nHIGH P ; P", "\nHIGH PORTB.0 ; P\n"},
        {"$DEFINE S \"A;B\" ' text\nx = S", "\nx = \"A;B\"\n"},  // the value keeps its string
        {"$DEFINE F\nx = F", "\nx = F\n"},                       // a flag is not replaced
        {"$DEFINE A B\n$DEFINE B A\nx = A", "\n\nx = A\n"},      // a cycle stops
        {"$DEFINE A 1\n$UNDEF A\nx = A", "\n\nx = A\n"},
        {"$DEFINE A 1\nREM A\nx = A ' A", "\nREM A\nx = 1 ' A\n"},
        {"$DEFINE A 1\n(* A\nA *) A", "\n(* A\nA *) 1\n"},
        {"$FF = 1\n  $DEFINE X 2\nX", "$FF = 1\n\n2\n"},          // $FF is not a directive
    };
    for (const auto& c : cases) {
        TDiagnostics d;
        EXPECT_EQ(preprocess(c.in, d), c.out) << c.in;
        EXPECT_FALSE(d.hasErrors()) << c.in;
    }
}

TEST(Preprocessor, RunawayDefinitionIsAnErrorNotAHang) {
    std::string text = "$DEFINE A0 xx\n";
    for (int i = 1; i <= 24; ++i)
        text += "$DEFINE A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                std::to_string(i - 1) + "\n";
    text += "y = A24\n";
    TDiagnostics d;
    preprocess(text, d);
    ASSERT_TRUE(d.hasErrors());
    EXPECT_EQ(d.items().back().pos.line, 25);
}

// A is defined and B is not. The inner $IFDEF B falls to its $ELSE and gives 2. The outer $ELSE
// branch, holding 3, is skipped. Each of the 13 input lines keeps its place, with skipped and
// directive lines left empty.
TEST(Preprocessor, ConditionalsNest) {
    TDiagnostics d;
    EXPECT_EQ(preprocess("$DEFINE A\n$IFDEF A\n$IFDEF B\n1\n$ELSE\n2\n$ENDIF\n$ELSE\n"
                         "$IFNDEF B\n3\n$ENDIF\n$ENDIF\n4",
                         d),
              "\n\n\n\n\n2\n\n\n\n\n\n\n4\n");
    EXPECT_FALSE(d.hasErrors());
}

// ---------------------------------------------------------------- lexer and parser

namespace {
// Each line gets position (1, k). The function-local static token vector is replaced on every
// call.
std::vector<TStmtPtr> parse(const std::string& text, TDiagnostics& d) {
    std::vector<TSourceLine> lines;
    int k = 0;
    for (const auto& l : plat::splitLines(text))
        lines.push_back({{1, k++}, l, false});
    static std::vector<TToken> tokens; // the tree refers to nothing in them
    TLexer lexer;
    tokens = lexer.tokenize(lines, d);
    TParser p(tokens, d);
    return p.parseProgram();
}
} // namespace

// $1F is hex 31 and %101 is binary 5. A (* *) block spanning lines and the REM after it leave only
// end-of-line tokens. "@" and lines between ASM and ENDASM become raw tokens with their spacing.
// ENDASM is upper-cased while "asm" keeps its case. The stream ends with a token whose text is
// empty.
TEST(Lexer, NumbersCommentsAndRawAssembler) {
    TDiagnostics d;
    TLexer lexer;
    auto toks = lexer.tokenize({{{1, 0}, "x = $1F + %101 + 12 ' comment", false},
                                {{1, 1}, "DEVICE 16F877A (* block", false},
                                {{1, 2}, "still *) REM gone", false},
                                {{1, 3}, "  @ movlw 5", false},
                                {{1, 4}, "asm", false},
                                {{1, 5}, "  nop ; raw", false},
                                {{1, 6}, "EndAsm", false}},
                               d);
    EXPECT_FALSE(d.hasErrors());
    std::vector<std::string> shape;
    for (const auto& t : toks)
        shape.push_back(t.kind == TTok::Eol      ? "|"
                        : t.kind == TTok::Number ? "#" + std::to_string(t.value)
                        : t.kind == TTok::RawAsm ? "raw:" + t.text
                                                 : t.text);
    std::vector<std::string> want = {"x",      "=",   "#31", "+",          "#5", "+", "#12",
                                     "|",      "DEVICE", "16F877A", "|",  "|",  "raw: movlw 5",
                                     "|",      "asm", "|",   "raw:  nop ; raw", "|", "ENDASM",
                                     "|",      ""};
    EXPECT_EQ(shape, want);
}

TEST(Lexer, BadTokensAreReported) {
    // The cases are: $ with no digits, a non-binary digit after %, an unterminated string, a stray
    // #, and a bad hex digit.
    const char* bad[] = {"x = $", "x = %2", "x = \"open", "x = 3 # 4", "x = $12G"};
    for (const char* b : bad) {
        TDiagnostics d;
        TLexer lexer;
        lexer.tokenize({{{1, 0}, b, false}}, d);
        EXPECT_TRUE(d.hasErrors()) << b;
    }
}

// An invalid UTF-8 byte is shown as its Latin-1 character with a 0x code. Valid UTF-8 is shown
// with a U+ code, a control byte only as its code, and printable ASCII quoted. Exactly one
// diagnostic is expected, on the source line's index.
TEST(Lexer, AnUnreadableCharacterIsShownWithItsCode) {
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"x = 1 \xE9", "Unexpected character '\xC3\xA9' (0xE9)"},               // Latin-1 é
        {"x = 1 \xC3\xA9", "Unexpected character '\xC3\xA9' (U+00E9)"},         // UTF-8 é
        {"x = 1 \xE2\x82\xAC", "Unexpected character '\xE2\x82\xAC' (U+20AC)"}, // UTF-8 €
        {"x = 1 \x01", "Unexpected character 0x01"},
        {"x = 1 #", "Unexpected character '#'"},
    };
    for (const auto& c : cases) {
        TDiagnostics d;
        TLexer lexer;
        lexer.tokenize({{{0, 3}, c.text, false}}, d);
        ASSERT_EQ(d.items().size(), 1u) << c.text;
        EXPECT_EQ(d.items()[0].text, c.message) << c.text;
        EXPECT_EQ(d.items()[0].pos.line, 3) << c.text;
    }
}

// The expression parses as ((1 + (2 * 3)) << 1) & 7. ":" splits the four lines into six
// statements, and NEXT i closes the FOR rather than adding one. "ELSE Done" turns a bare label
// into a GOTO, and value3 holds the STEP.
TEST(Parser, PrecedenceAndStatements) {
    TDiagnostics d;
    auto prog = parse("x = 1 + 2 * 3 << 1 & 7\nIF a = 1 AND NOT b < 2 OR c THEN y = 1 ELSE "
                      "Done\nLoop: HIGH PORTB.0 : GOTO Loop\nFOR i = 1 TO 10 STEP 2 : NEXT i",
                      d);
    ASSERT_FALSE(d.hasErrors());
    ASSERT_EQ(prog.size(), 6u);
    // & binds loosest, then <<, then +, then *.
    const TExpr& e = *prog[0]->value;
    EXPECT_EQ(e.text, "&");
    EXPECT_EQ(e.a->text, "<<");
    EXPECT_EQ(e.a->a->text, "+");
    EXPECT_EQ(e.a->a->b->text, "*");
    const TStmt& ifs = *prog[1];
    EXPECT_EQ(ifs.value->text, "OR");
    EXPECT_EQ(ifs.value->a->text, "AND");
    EXPECT_EQ(ifs.value->a->b->text, "NOT");
    ASSERT_EQ(ifs.elseBody.size(), 1u);
    EXPECT_EQ(ifs.elseBody[0]->kind, TStmtKind::Goto);
    EXPECT_EQ(prog[2]->kind, TStmtKind::Label);
    EXPECT_EQ(prog[3]->kind, TStmtKind::Pin);
    EXPECT_EQ(prog[4]->kind, TStmtKind::Goto);
    EXPECT_EQ(prog[5]->kind, TStmtKind::For);
    EXPECT_EQ(prog[5]->value3->value, 2);
}

// Only the first diagnostic is checked. Unclosed blocks are reported on their opening line, and
// "NEXT j" on its own line.
TEST(Parser, ErrorsNameTheirLine) {
    struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"x = 1 +", 0, "A value is expected, found the end of the line"},
        {"\nPRINT 1", 1, "The statement PRINT is not supported by this compiler"},
        {"\n\nNEXT", 2, "NEXT without FOR"},
        {"FOR i = 1 TO 2\n  x = 1", 0, "FOR without NEXT"},
        {"WHILE 1\n", 0, "WHILE without WEND"},
        {"REPEAT\nx = 1", 0, "REPEAT without UNTIL"},
        {"IF x THEN\n FOR i = 1 TO 2\n NEXT", 0, "IF without ENDIF"},
        {"DIM Step AS BYTE", 0, "Step is a reserved word and cannot be declared"},
        {"IF x THEN FOR i = 1 TO 2", 0,
         "FOR cannot be used in a one-line IF; use the IF ... ENDIF block form"},
        {"x = 3.5", 0, "Fractional numbers such as 3.5 are only allowed after XTAL"},
        {"FOR i = 1 TO 2\nNEXT j", 1, "NEXT j does not match FOR i"},
        {"GOTO 12", 0, "A label name is expected after GOTO, found '12'"},
        {"x = 1 2", 0, "Unexpected '2' after the statement"},
        {"x = ABS(y)", 0, "The function ABS is not supported by this compiler"},
        {"DIM s AS STRING * 8", 0,
         "STRING variables are not supported by this compiler (only BYTE, WORD, BIT and BYTE "
         "arrays)"},
    };
    for (const auto& c : cases) {
        TDiagnostics d;
        parse(c.text, d);
        ASSERT_TRUE(d.hasErrors()) << c.text;
        EXPECT_EQ(d.items()[0].pos.line, c.line) << c.text;
        EXPECT_EQ(d.items()[0].text, c.message) << c.text;
    }
}

// 5000 nested parentheses, 3000 chained additions, 200 open WHILEs and 20000 unary minuses must
// each end in a diagnostic.
TEST(Parser, DeepNestingIsReportedNotFollowed) {
    TDiagnostics d1;
    parse("x = " + std::string(5000, '(') + "1" + std::string(5000, ')'), d1);
    ASSERT_TRUE(d1.hasErrors());
    EXPECT_EQ(d1.items()[0].text, "The expression is nested too deeply");
    TDiagnostics d2;
    std::string chain = "x = 1";
    for (int i = 0; i < 3000; ++i)
        chain += " + 1";
    parse(chain, d2);
    ASSERT_TRUE(d2.hasErrors());
    EXPECT_EQ(d2.items()[0].text, "The statement has too many operators");
    TDiagnostics d3;
    std::string blocks;
    for (int i = 0; i < 200; ++i)
        blocks += "WHILE 1\n";
    parse(blocks, d3);
    EXPECT_TRUE(d3.hasErrors());
    TDiagnostics d4;
    parse("x = " + std::string(20000, '-') + "1", d4);
    EXPECT_TRUE(d4.hasErrors());
}

// Each bad line gives one error, and the two good lines still yield statements.
TEST(Parser, RecoversAfterABadLine) {
    TDiagnostics d;
    auto prog = parse("x = (\ny = 2\nz = )\nw = 4", d);
    EXPECT_EQ(d.errorCount(), 2u);
    EXPECT_EQ(prog.size(), 2u);
}

// ---------------------------------------------------------------- devices

TEST(Device, Names) {
    // The "pic" or "P" prefix and surrounding spaces are removed and the letters upper-cased. A
    // name with a stray character or no digits gives an empty result.
    EXPECT_EQ(normaliseDeviceName("pic16f877a"), "16F877A");
    EXPECT_EQ(normaliseDeviceName("P16F84"), "16F84");
    EXPECT_EQ(normaliseDeviceName(" 12f675 "), "12F675");
    EXPECT_EQ(normaliseDeviceName("16f8;4"), "");
    EXPECT_EQ(normaliseDeviceName("PICKLE"), "");
    EXPECT_EQ(normaliseDeviceName(""), "");
}

// The device lookup is case-insensitive, as are config, register and bit names. RP0 is only a bit,
// so it has no register address. 0x83 mirrors STATUS in bank 1, and 0x1A0 / 0x80 = 3 gives bank 3.
TEST(Device, ReadsPropertiesHeaderAndLinkerScript) {
    std::string dir = testDataDir() + "/compiler-proper/device/";
    TDeviceInfo other;
    EXPECT_FALSE(parseProcessorProperties(slurp(dir + "properties.txt"), "16f2", other));
    TDeviceInfo dev;
    ASSERT_TRUE(parseProcessorProperties(slurp(dir + "properties.txt"), "16f999", dev));
    EXPECT_EQ(dev.name, "16F999");
    EXPECT_TRUE(dev.isMidRange());
    EXPECT_EQ(dev.bankCount, 4);
    EXPECT_EQ(dev.pageCount, 2);
    EXPECT_EQ(dev.programSize, 4096);
    EXPECT_EQ(dev.commonStart, 0x70);
    EXPECT_EQ(dev.headerFile, "p16f999.inc");
    ASSERT_NE(dev.configSetting("fosc"), nullptr);
    EXPECT_EQ(dev.configSetting("FOSC")->options.size(), 3u);
    parseProcessorHeader(slurp(dir + "p16f999.inc"), dev);
    EXPECT_EQ(dev.registerAddress("trisb"), 0x86);
    EXPECT_EQ(dev.registerAddress("RP0"), std::nullopt); // a bit, not a register
    EXPECT_EQ(dev.bitOf("STATUS", "rp0"), 5);
    EXPECT_EQ(dev.bitOf("INTCON", "GIE"), 7);
    EXPECT_TRUE(dev.symbols.count("_CP_OFF"));
    parseLinkerScript(slurp(dir + "16f999_g.lkr"), dev);
    EXPECT_EQ(dev.ramSize(), 80 + 80 + 16);
    EXPECT_TRUE(dev.isUnbanked(0x1F3));
    EXPECT_TRUE(dev.isUnbanked(0x83)); // STATUS in bank 1
    EXPECT_FALSE(dev.isUnbanked(0xA0));
    EXPECT_EQ(dev.bankOf(0x1A0), 3);
}

// The test is skipped when asking gpasm for the properties fails. The header and linker script
// come from the folders the assembler reports.
TEST(Device, TheInstalledGputilsDescribeThe16F877A) {
    TAssembler as;
    TToolRun props = as.processorProperties("16f877a");
    if (!props.error.empty())
        GTEST_SKIP() << "gpasm is needed";
    TDeviceInfo dev;
    ASSERT_TRUE(parseProcessorProperties(props.output, "16F877A", dev));
    auto header = plat::readFile(as.headerFolder() + "/" + dev.headerFile);
    auto lkr = plat::readFile(as.linkerFolder() + "/" + dev.linkerScript);
    ASSERT_TRUE(header && lkr);
    parseProcessorHeader(*header, dev);
    parseLinkerScript(*lkr, dev);
    EXPECT_EQ(dev.ramSize(), 368);
    EXPECT_EQ(dev.programSize, 8192);
    EXPECT_EQ(dev.pageCount, 4);
    EXPECT_EQ(dev.registerAddress("PORTD"), 0x08);
    EXPECT_EQ(dev.registerAddress("EECON1"), 0x18C);
    EXPECT_EQ(dev.bitOf("PIR1", "TMR1IF"), 0);
}

// ---------------------------------------------------------------- delays

namespace {

// Counts the cycles of straight-line delay code: 1 per instruction, 2 for GOTO and for a skip
// that skips, and the page selection the text pass puts before each jump.
int64_t countCycles(const TPicCode& code, int pagesel) {
    // Labels are indexed first, so a GOTO can jump backward to its loop head.
    const auto& ins = code.instructions();
    std::map<std::string, size_t> labels;
    for (size_t i = 0; i < ins.size(); ++i)
        if (ins[i].op == TOp::LABEL)
            labels[ins[i].text] = i;
    // RAM is keyed by storage * 1000 + offset. An unwritten cell reads 0, so DECFSZ on it wraps to
    // 255.
    std::map<int, int> ram;
    int w = 0;
    int64_t cycles = 0;
    size_t pc = 0;
    auto key = [](TLoc l) { return l.storage * 1000 + l.offset; };
    while (pc < ins.size()) {
        const TIns& in = ins[pc];
        switch (in.op) {
        case TOp::LABEL:
            ++pc;
            continue;
        case TOp::MOVLW:
            w = in.arg;
            break;
        case TOp::MOVWF:
            ram[key(in.f)] = w;
            break;
        case TOp::NOP:
            break;
        case TOp::DECFSZ: {
            // Example with p = 0: "movlw 3, movwf c, L: decfsz c, goto L" counts 1 + 1 + (1 + 2) +
            // (1 + 2) + 2 = 10. The last DECFSZ reaches zero, costs 2 and jumps past the GOTO.
            cycles += pagesel; // put before the skip of a skip-and-jump pair
            int& v = ram[key(in.f)];
            v = (v - 1) & 0xFF;
            if (v == 0) {
                cycles += 2;
                pc += 2;
                continue;
            }
            break;
        }
        case TOp::GOTO:
            cycles += 2;
            pc = labels.at(in.text);
            continue;
        default:
            // Returning -1 can never equal a requested length, so the caller's check fails too.
            ADD_FAILURE() << "unexpected instruction in a delay";
            return -1;
        }
        cycles += 1;
        ++pc;
    }
    return cycles;
}

// A minimal mid-range device whose general RAM is 0x20 to 0x7F.
TDeviceInfo testDevice() {
    TDeviceInfo dev;
    dev.name = "TEST";
    dev.className = "PIC14";
    dev.gpr.push_back({0x20, 0x7F, true});
    return dev;
}

} // namespace

// Every length from 0 to 1200 is tested, plus long ones up to 5000000 cycles, each with
// page-selection costs of 0, 1 and 2. The counted cycles must equal the request exactly, in a
// 5-byte delay storage.
TEST(Delay, EveryLengthIsExact) {
    TDeviceInfo dev = testDevice();
    std::vector<int64_t> lengths;
    for (int64_t n = 0; n <= 1200; ++n)
        lengths.push_back(n);
    for (int64_t n : {196000LL, 197632LL, 197640LL, 250000LL, 327675LL, 1000000LL, 5000000LL})
        lengths.push_back(n);
    for (int p = 0; p <= 2; ++p) {
        for (int64_t n : lengths) {
            TPicCode code(dev);
            int st = code.addStorage("tvDelay", 5, TStorageKind::Runtime);
            emitDelayCycles(code, n, p, {st, 0});
            ASSERT_EQ(countCycles(code, p), n) << "p=" << p << " n=" << n;
            // Long delays stay short in code.
            ASSERT_LT(code.size(), 60u) << n;
        }
    }
}

// ---------------------------------------------------------------- files and messages

TEST(HexFile, ReadsRecordsAndRefusesDamage) {
    // The second record puts 4 bytes (2 words) at address 0, and the third puts 2 bytes at byte
    // address 0x400E, above 0x2000. So 2 words lie below 0x2000, the highest being word 1. The
    // damaged inputs have a wrong checksum, a short record, a missing ':', and a non-hex digit.
    std::string hex = ":020000040000FA\r\n:040000008316061449\r\n:02400E00693F08\r\n:00000001FF\r\n";
    std::string err;
    auto img = parseIntelHex(hex, &err);
    ASSERT_TRUE(img) << err;
    EXPECT_EQ(img->wordsBelow(0x2000), 2);
    EXPECT_EQ(img->highestWordBelow(0x2000), 1);
    EXPECT_EQ(img->bytes.at(0x400E), 0x69);
    for (const char* bad : {":040000008316061448\r\n", ":04000000831606\r\n", "0400\r\n",
                            ":0G0000008316061449\r\n"})
        EXPECT_FALSE(parseIntelHex(bad, &err)) << bad;
}

// Line numbers are printed one-based: 11 becomes 12. Errors are wrapped in "***" and "!", while
// warnings and reminders are not. An unknown file number prints an empty path, and a newline
// inside a message becomes a space. Plain lines come next, then "assembler errors" and the
// assembler's lines, all ending in CRLF.
TEST(ResultsFile, LinesInTheFormTheEnvironmentReads) {
    std::map<int, std::string> files{{1, "/w/blink.bas"}, {2, "/w/lcd.inc"}};
    TDiagnostics d;
    d.error({2, 11}, "Syntax error");
    d.warning({1, 0}, "Something odd");
    d.reminder({1, 4}, "Note");
    d.error({7, 0}, "Lost\nline");
    EXPECT_EQ(formatFailureResults(d, files, {"x.ASM:3:Error[113] y"}, {"plain"}),
              "ERROR\r\n"
              "Error at Line [12] In file [/w/lcd.inc] *** Syntax error! ***\r\n"
              "Warning at Line [1] In file [/w/blink.bas] Something odd\r\n"
              "Reminder at Line [5] In file [/w/blink.bas] Note\r\n"
              "Error at Line [1] In file [] *** Lost line! ***\r\n"
              "plain\r\n"
              "assembler errors\r\n"
              "x.ASM:3:Error[113] y\r\n");
    TDiagnostics w;
    w.warning({1, 2}, "Careful");
    // On success the four usage values are joined by commas, followed by any warnings.
    EXPECT_EQ(formatSuccessResults({"16F877A", 1024, 45, 20}, w, files),
              "16F877A,1024,45,20\r\n"
              "Warning at Line [3] In file [/w/blink.bas] Careful\r\n");
}

TEST(Assembler, MessagesAndHeaderPath) {
    // The file name keeps its inner colon. Leading spaces are removed from the text. The line
    // without a file and line number, and the version banner, yield no message.
    auto msgs = parseAssemblerMessages(
        "/w/a:b/main.ASM:57:Error[113]   Symbol not previously defined: \"x\"\n"
        "main.ASM:3:Warning[202] Argument out of range.\n"
        "Message[312] no file\n"
        "gpasm-1.4.0 #1107\n");
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].file, "/w/a:b/main.ASM");
    EXPECT_EQ(msgs[0].line, 57);
    EXPECT_EQ(msgs[0].kind, "Error");
    EXPECT_EQ(msgs[0].text, "Symbol not previously defined: \"x\"");
    EXPECT_EQ(msgs[1].kind, "Warning");
    // The default header path is the rest of the "Default header file path" line, and it is empty
    // when that line is absent.
    EXPECT_EQ(parseDefaultHeaderPath("Usage: gpasm\n\nDefault header file path /opt/g/header\n"),
              "/opt/g/header");
    EXPECT_EQ(parseDefaultHeaderPath("nothing"), "");
}

TEST(CompilerArgs, TheFrontEndsCommandLine) {
    std::string err;
    // Quotes are removed from paths. -I and -P take their value joined to the flag and -A takes it
    // as the next argument. The device text is kept as given, in lower case. Without a .bin path,
    // parsing fails with an error message.
    auto a = parseCompilerArgs({"\"/w/main.bin\"", "-I\"/c/Includes/\"", "-A", "/w",
                                "-P16f877a", "-Z", "-h"},
                               err);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->binPath, "/w/main.bin");
    EXPECT_EQ(a->includeFolder, "/c/Includes/");
    EXPECT_EQ(a->sourceFolder, "/w");
    EXPECT_EQ(a->device, "16f877a");
    EXPECT_TRUE(a->optionZ);
    EXPECT_TRUE(a->optionH);
    EXPECT_FALSE(parseCompilerArgs({"-P16F84"}, err));
    EXPECT_FALSE(err.empty());
}
