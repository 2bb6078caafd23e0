// Whole programs through TvPrc, app and gpasm, run in gpsim: the values they leave in the
// ports and variables, and the length of their delays in instruction cycles.

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

using namespace harness;
using testing_support::TempDir;
using testing_support::slurp;
using testing_support::testDataDir;

namespace {

// Fixture for whole-program tests. Each test gets its own temporary folder, and sources are
// written there before they are built. SetUp skips the test when the PIC tools are not found, so
// test bodies can assume gpasm and gpsim exist.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip happens before the test body runs, so a machine without the tools reports
        // skipped tests rather than failures.
        if (!picToolsAvailable())
            GTEST_SKIP() << "gpasm and gpsim are needed";
    }
    /// Copies a program of tests/data/compiler-proper/programs and builds it.
    TBuild buildData(const std::string& name, const std::string& device = "") {
        // The checks below use EXPECT, not ASSERT, so a failed step is reported and the build
        // result is still returned; later assertions in the test then show what went wrong. The
        // preprocessor's exit status is checked with its own output, and the compiler's with the
        // results file.
        std::string text = slurp(testDataDir() + "/compiler-proper/programs/" + name);
        EXPECT_FALSE(text.empty()) << name;
        m_dir.write(name, text);
        TBuild b = build(m_dir.path(), name, device);
        EXPECT_EQ(b.tvprc.exitCode, 0) << b.tvprc.output;
        EXPECT_EQ(b.app.exitCode, 0) << b.results();
        return b;
    }
    // Unlike buildData, this checks no exit status. Callers assert app.exitCode themselves, so a
    // test can inspect a build that was expected to fail.
    TBuild buildText(const std::string& name, const std::string& text,
                     const std::string& device = "") {
        m_dir.write(name, text);
        return build(m_dir.path(), name, device);
    }
    TempDir m_dir{"prog"};
};

// Splits the first line of the results file on commas. It returns an empty vector when the results
// file has no lines.
std::vector<std::string> usageFields(const TBuild& b) {
    auto lines = plat::splitLines(b.results());
    return lines.empty() ? std::vector<std::string>{} : plat::splitOn(lines[0], ',');
}

} // namespace

// "break w portb" stops the simulation at each write to PORTB. Each "run" then "cycles" pair
// records the cycle counter at one write, and "portb" samples the port. The time between two
// writes is the difference of successive counters: at 4 MHz one instruction cycle is 1 us, so 500
// ms is 500000 cycles.
TEST_F(ProgramTest, SampleBlinkTogglesEveryHalfSecondAt4MHz) {
    std::string sample = slurp(testing_support::sourceDir() + "/data/samples/blink.bas");
    ASSERT_FALSE(sample.empty());
    TBuild b = buildText("blink.bas", sample);
    ASSERT_EQ(b.app.exitCode, 0) << b.results();
    TSim sim = simulate(b, {"break w portb", "run", "cycles", "portb", "run", "cycles", "portb",
                            "run", "cycles", "portb"});
    ASSERT_EQ(sim.cycles.size(), 3u) << sim.output;
    // DELAYMS 500 at 4 MHz is 500000 cycles; the loop adds a few instructions around it.
    EXPECT_NEAR(static_cast<double>(sim.cycles[1] - sim.cycles[0]), 500000.0, 40.0);
    EXPECT_NEAR(static_cast<double>(sim.cycles[2] - sim.cycles[1]), 500000.0, 40.0);
    // This is the PORTB value sampled at the third break.
    EXPECT_EQ(sim.ports["portb"], 1);

    // The results file: usage line, and the three definitions the environment reads.
    auto usage = usageFields(b);
    // The usage line must have exactly four fields. StrToIntDef falls back to 0, so a non-numeric
    // second field fails the "> 10" check. The third field is not checked.
    ASSERT_EQ(usage.size(), 4u);
    EXPECT_EQ(usage[0], "16F877A");
    EXPECT_GT(plat::StrToIntDef(usage[1], 0), 10);
    EXPECT_EQ(usage[3], "4");
    std::string asmText = b.asmText();
    // These values match those the installed gputils give for the 16F877A in the device unit test:
    // 368 bytes of RAM and 8192 program words.
    EXPECT_NE(asmText.find("#define _maxram 368"), std::string::npos);
    EXPECT_NE(asmText.find("#define _maxmem 8192"), std::string::npos);
    EXPECT_NE(asmText.find("#define _core 14"), std::string::npos);
    EXPECT_TRUE(plat::fileExists(b.base + ".hex"));
}

// The device argument to build overrides the device used for the sample, and the usage line
// reports that override. Only two breaks are taken here, which gives one interval.
TEST_F(ProgramTest, BlinkFor16F84AAt4MHzRunsFromItsHexFile) {
    std::string sample = slurp(testing_support::sourceDir() + "/data/samples/blink.bas");
    TBuild b = buildText("blink84.bas", sample, "16F84A");
    ASSERT_EQ(b.app.exitCode, 0) << b.results();
    EXPECT_EQ(usageFields(b)[0], "16F84A");
    // gpsim has no 16F84A; the 16F84 runs the same code.
    TSim sim = simulate(b, {"break w portb", "run", "cycles", "run", "cycles"}, "p16f84");
    ASSERT_EQ(sim.cycles.size(), 2u) << sim.output;
    EXPECT_NEAR(static_cast<double>(sim.cycles[1] - sim.cycles[0]), 500000.0, 40.0);
}

// The width list tells runToEnd how many bytes to read for each variable; var(name, 2) reads a
// word.
TEST_F(ProgramTest, ByteAndWordArithmetic) {
    TBuild b = buildData("arith.bas");
    auto st = runToEnd(b, {"portb", "portc", "portd"},
                       {{"a", 1}, {"b", 1}, {"r", 1}, {"w", 2}, {"v", 2}, {"z", 2}, {"q", 2},
                        {"m", 1}});
    ASSERT_TRUE(st.sim.hitBreak) << st.sim.output;
    EXPECT_EQ(st.port("portb"), 44);
    EXPECT_EQ(st.port("portc"), 0x4E);
    EXPECT_EQ(st.port("portd"), 0x20);
    EXPECT_EQ(st.var("r"), 0xD6);
    EXPECT_EQ(st.var("w", 2), 0x2CA3);
    EXPECT_EQ(st.var("a"), 0x90);
    EXPECT_EQ(st.var("b"), 0x2C);
    EXPECT_EQ(st.var("z", 2), 1);
    EXPECT_EQ(st.var("q", 2), 0xFFFF);
    EXPECT_EQ(st.var("m"), 112);
    EXPECT_EQ(st.var("v", 2), 58965);
}

// (3 * 4 + 2) * 4 + 1 = 57 is the value PORTB must hold after the nested subroutines have run.
TEST_F(ProgramTest, NestedGosubReturnsInOrder) {
    TBuild b = buildData("gosub.bas");
    auto st = runToEnd(b, {"portb"}, {{"depth", 1}});
    EXPECT_EQ(st.port("portb"), (3 * 4 + 2) * 4 + 1);
    EXPECT_EQ(st.var("depth"), 3);
}

// Results above 255, such as count = 256 and k = 1000, can only be read because a width of 2 is
// requested for them.
TEST_F(ProgramTest, EveryLoopForm) {
    TBuild b = buildData("loops.bas");
    auto st = runToEnd(b, {}, {{"count", 2}, {"total", 2}, {"after", 1}, {"down", 1},
                               {"wsum", 2}, {"vsum", 1}, {"j", 1}, {"k", 2}});
    ASSERT_TRUE(st.sim.hitBreak) << st.sim.output;
    EXPECT_EQ(st.var("count", 2), 256);
    EXPECT_EQ(st.var("total", 2), 22);
    EXPECT_EQ(st.var("after"), 254);
    EXPECT_EQ(st.var("down"), 0);
    EXPECT_EQ(st.var("wsum", 2), 5);
    EXPECT_EQ(st.var("vsum"), 50);
    EXPECT_EQ(st.var("j"), 5);
    EXPECT_EQ(st.var("k", 2), 1000);
}

TEST_F(ProgramTest, IfElseForms) {
    TBuild b = buildData("ifelse.bas");
    auto st = runToEnd(b, {}, {{"r1", 1}, {"r2", 1}, {"r3", 1}, {"r4", 1}, {"r5", 1}});
    EXPECT_EQ(st.var("r1"), 1);
    EXPECT_EQ(st.var("r2"), 2);
    EXPECT_EQ(st.var("r3"), 5);
    EXPECT_EQ(st.var("r4"), 3);
    EXPECT_EQ(st.var("r5"), 1);
}

// On these devices each bank spans 0x80 addresses. Below 0x80 is bank 0, and 0x80, 0x100 and 0x180
// begin banks 1, 2 and 3.
TEST_F(ProgramTest, ArraysInEveryBank) {
    TBuild b = buildData("arrays.bas");
    // The arrays really are spread over the four banks.
    EXPECT_LT(*b.symbol("_fill0"), 0x80);
    EXPECT_GE(*b.symbol("_fill1"), 0x80);
    EXPECT_GE(*b.symbol("_tab"), 0x100);
    EXPECT_GE(*b.symbol("_high3"), 0x180);
    auto st = runToEnd(b, {"portb", "portc", "portd"}, {{"sum", 2}});
    EXPECT_EQ(st.var("sum", 2), 3540);
    EXPECT_EQ(st.port("portb"), 139);
    EXPECT_EQ(st.port("portc"), 6);
    EXPECT_EQ(st.port("portd"), 3);
}

// The second build removes the definition by replacing the 12 characters of "$DEFINE FAST" with a
// comment. The file must therefore contain that exact text.
TEST_F(ProgramTest, DefineChoosesTheBranch) {
    TBuild b = buildData("define.bas");
    EXPECT_EQ(runToEnd(b, {"portb"}, {}).port("portb"), 30);
    // Without the definition the other branches are compiled.
    std::string text = slurp(testDataDir() + "/compiler-proper/programs/define.bas");
    auto pos = text.find("$DEFINE FAST");
    text.replace(pos, 12, "' no FAST");
    TBuild slow = buildText("slow.bas", text);
    ASSERT_EQ(slow.app.exitCode, 0) << slow.results();
    EXPECT_EQ(runToEnd(slow, {"portb"}, {}).port("portb"), 101);
}

// At 20 MHz there are 5 instruction cycles per microsecond, so 10 ms is 50000 cycles. Five breaks
// give four intervals, and between(i) is the gap from break i to break i+1. Constant delays must
// be within a few cycles. The variable DELAYUS may be off by 2%, which is 100 cycles for 1000 us.
TEST_F(ProgramTest, DelaysLastTheirCyclesAt20MHz) {
    TBuild b = buildData("delays.bas");
    TSim sim = simulate(b, {"break w portb", "run", "cycles", "run", "cycles", "run", "cycles",
                            "run", "cycles", "run", "cycles"});
    ASSERT_EQ(sim.cycles.size(), 5u) << sim.output;
    auto between = [&](int i) { return static_cast<double>(sim.cycles[i + 1] - sim.cycles[i]); };
    // A cycle is 0.2 us at 20 MHz; each delay sits between two port writes.
    EXPECT_NEAR(between(0), 10 * 5000.0, 30);              // DELAYMS 10
    EXPECT_NEAR(between(1), 250 * 5000.0, 40);             // DELAYMS t (250)
    EXPECT_NEAR(between(2), 100 * 5.0, 6);                 // DELAYUS 100, to the cycle
    EXPECT_NEAR(between(3), 1000 * 5.0, 1000 * 5.0 * 0.02); // DELAYUS u (1000), in steps
}

// The mask 0x3C keeps bits 2 to 5, and 0x14 means bits 2 and 4 are high. On TRISC, bit 0 stays an
// input (1) and bit 1 is made an output (0).
TEST_F(ProgramTest, BitsPinsAndRegisterBits) {
    TBuild b = buildData("bits.bas");
    auto st = runToEnd(b, {"portb", "trisb", "portc", "trisc"}, {{"n", 1}});
    EXPECT_EQ(st.var("n"), 3);
    int portb = st.port("portb");
    EXPECT_EQ(portb & 0x3C, 0x14); // LED (2) high, 3 toggled twice (low), 4 toggled once, 5 low
    EXPECT_EQ(st.port("trisb") & 0x3C, 0);
    EXPECT_EQ(st.port("portc") & 0x02, 0x02); // PORTC.1 = f2 = 1
    EXPECT_EQ(st.port("trisc") & 0x03, 0x01);
}

// The program is expected to count 21 passing comparisons and no failing ones.
TEST_F(ProgramTest, ComparisonsAtTheEdges) {
    TBuild b = buildData("compare.bas");
    auto st = runToEnd(b, {}, {{"ok", 2}, {"bad", 2}});
    EXPECT_EQ(st.var("ok", 2), 21);
    EXPECT_EQ(st.var("bad", 2), 0);
}

// Filler is never called. Its 600 word additions only push Far past address 0x7FF, the end of the
// first 2K-word code page. Far runs twice: hits becomes 1, then 2, and the second call also runs
// Farther (+10), so PORTB gets 12.
TEST_F(ProgramTest, ProgramLargerThanOnePageCallsAcrossPages) {
    // Enough straight-line code to push the subroutines into the second code page.
    std::string text = "DEVICE 16F877A\nXTAL 4\nDIM a AS WORD, b AS BYTE, hits AS BYTE\n"
                       "hits = 0\nGOSUB Far\nGOSUB Far\nPORTB = hits\nTRISB = 0\nEND\n"
                       "Filler:\n";
    for (int i = 0; i < 600; ++i)
        text += "  a = a + " + std::to_string(i % 5 + 2) + "\n";
    text += "  RETURN\nFar:\n  hits = hits + 1\n  IF hits = 2 THEN GOSUB Farther\n  RETURN\n"
            "Farther:\n  hits = hits + 10\n  RETURN\n";
    TBuild b = buildText("big.bas", text);
    ASSERT_EQ(b.app.exitCode, 0) << b.results();
    EXPECT_GT(*b.labelAddress("_Far"), 0x7FF);
    EXPECT_NE(b.asmText().find("pagesel"), std::string::npos);
    auto st = runToEnd(b, {"portb"}, {});
    ASSERT_TRUE(st.sim.hitBreak) << st.sim.output;
    EXPECT_EQ(st.port("portb"), 12);
}

// Each device computes 1² + … + 10² = 385, then writes 385 / 10 = 38 (integer division) to its
// port. The 12F675 has GPIO and TRISIO instead of PORTB and TRISB.
TEST_F(ProgramTest, OtherMidRangeDevices) {
    struct TCase {
        const char* device;
        const char* port;
    } cases[] = {{"12F675", "gpio"}, {"16F628A", "portb"}, {"16F88", "portb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        std::string port = plat::toUpperAscii(c.port);
        std::string tris = port == "GPIO" ? "TRISIO" : "TRISB";
        std::string text = std::string("DEVICE ") + c.device +
                           "\nXTAL 4\nDIM i AS BYTE, s AS WORD\ns = 0\nFOR i = 1 TO 10\n"
                           "  s = s + i * i\nNEXT\n" +
                           tris + " = 0\n" + port + " = s / 10 ' 38\nEND\n";
        TBuild b = buildText(std::string("dev") + c.device + ".bas", text);
        ASSERT_EQ(b.app.exitCode, 0) << b.results();
        EXPECT_EQ(usageFields(b)[0], c.device);
        auto st = runToEnd(b, {c.port}, {{"s", 2}});
        EXPECT_EQ(st.var("s", 2), 385);
        // GP3 of the 12F675 is an input only.
        int mask = port == "GPIO" ? 0x37 : 0xFF;
        EXPECT_EQ(st.port(c.port) & mask, 38 & mask);
    }
}

// BASIC names are reached from assembler with a leading underscore. a = 5, adding TEN (10) gives
// 15, and the one-line "@ incf" then gives 16.
TEST_F(ProgramTest, InlineAssemblerReachesBasicNames) {
    TBuild b = buildText("asm.bas", "DEVICE 16F877A\nDIM a AS BYTE\nSYMBOL TEN = 10\n"
                                    "a = 5\nASM\n  movlw _TEN\n  addwf _a, f\nENDASM\n"
                                    "@ incf _a, f\nEND\n");
    ASSERT_EQ(b.app.exitCode, 0) << b.results();
    EXPECT_EQ(runToEnd(b, {}, {{"a", 1}}).var("a"), 16);
}
