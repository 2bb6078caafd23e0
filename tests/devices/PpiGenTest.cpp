// ppigen: reading a processor include file, writing a description from it (golden file under
// tests/data/devices/ppigen), reading that back with the description reader, and the program.

#include "TestSupport.h"
#include "devices/DeviceINF.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "tools/ppigen/IncFile.h"
#include "tools/ppigen/PpiWriter.h"

#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

// The paths are built from the test-support folders when the program starts. The golden file sits
// next to the include file it comes from.
const std::string kDir = testing_support::testDataDir() + "/devices/ppigen";
const std::string kInc = kDir + "/p16fdemo.inc";
const std::string kGolden = kDir + "/P16FDEMO.ppi";
const std::string kProgram = testing_support::binDir() + "/ppigen";

// Each call parses the include file again, so every test gets its own copy to change.
TIncFile demo() {
    return parseIncFile(testing_support::slurp(kInc));
}

} // namespace

// parseAsmNumber takes quoted radix forms (H, D, B, O), the 0x prefix, a trailing h, and a leading
// '.' for decimal, and it trims surrounding spaces. Bare digits are read as hex, so "10" is 16. A
// digit that is wrong for the radix, an unknown prefix, empty digits, or a value wider than 32
// bits gives an empty optional.
TEST(PpiGen, AssemblerNumbers) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"H'1F'", 0x1F},      {"h'01ff'", 0x1FF}, {"0x1F", 0x1F},
        {"0X1f", 0x1F},       {"1Fh", 0x1F},      {"D'31'", 31},
        {".31", 31},          {"B'101'", 5},      {"O'17'", 15},
        {"1F", 0x1F},         {"10", 0x10},       {" H'03' ", 3},
        {"H'1G'", {}},        {"D'1A'", {}},      {"B'102'", {}},
        {"Q'1'", {}},         {"", {}},           {"H''", {}},
        {"0x", {}},           {"SOMETHING", {}},  {"H'FFFFFFFF'", 0xFFFFFFFFu},
        {"H'100000000'", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAsmNumber(c.text), c.value) << c.text;
}

// The reader lists every register and bit in file order, including ones the writer later refuses:
// BIG at bit 9, RC0 on an unlisted PORTC, and a second C.
TEST(PpiGen, ReadsRegistersAndBitsOnly) {
    TIncFile inc = demo();
    EXPECT_EQ(inc.Processor, "16FDEMO");
    ASSERT_TRUE(inc.MaxRam);
    EXPECT_EQ(*inc.MaxRam, 0x1FFu);
    EXPECT_EQ(inc.UnreadEquates, 1);

    std::vector<std::string> regs;
    for (const TIncRegister& r : inc.Registers)
        regs.push_back(r.Name + "=" + std::to_string(r.Address));
    EXPECT_EQ(regs, (std::vector<std::string>{"INDF=0", "TMR0=1", "STATUS=3", "PORTB=6", "CORE=7",
                                              "PCLATH=10", "INTCON=11", "OPTION_REG=129",
                                              "TRISB=134", "EEDATA=268"}));
    std::vector<std::string> bits;
    for (const TIncBit& b : inc.Bits)
        bits.push_back(b.Name + "=" + b.Register + "." + std::to_string(b.Bit));
    EXPECT_EQ(bits,
              (std::vector<std::string>{"C=STATUS.0", "Z=STATUS.2", "BIG=STATUS.9", "RP0=STATUS.5",
                                        "RB0=PORTB.0", "RB1=PORTB.1", "RC0=PORTC.0", "GIE=INTCON.7",
                                        "T0IF=INTCON.2", "C=INTCON.0", "PS0=OPTION_REG.0"}));

    // Empty text yields no registers, and an EQU outside any block is not read as a register.
    EXPECT_TRUE(parseIncFile("").Registers.empty());
    EXPECT_TRUE(parseIncFile("X EQU H'01'\r\n").Registers.empty()) << "outside any block";
}

// Set TORVEX_UPDATE_GOLDEN=1 to rewrite the expected file after a deliberate change.
TEST(PpiGen, WritesTheGoldenDescription) {
    // The source name is passed on to the writer, so the generated text can differ when it is left
    // unset.
    TPpiOptions options;
    options.SourceName = "p16fdemo.inc";
    TPpiResult r = writePpi(demo(), options);
    // With the variable set, the golden file is rewritten before the comparison, so that
    // comparison passes.
    if (std::getenv("TORVEX_UPDATE_GOLDEN")) {
        EXPECT_TRUE(plat::writeFile(kGolden, r.Text));
    }
    EXPECT_EQ(r.Text, testing_support::slurp(kGolden));
    // 10 registers are read and CORE is dropped, leaving 9. 11 bits lose BIG, RC0 and the repeated
    // C, leaving 8. Core 14 is guessed because STATUS and PCLATH are present.
    EXPECT_EQ(r.Core, 14);
    EXPECT_EQ(r.RegisterCount, 9);
    EXPECT_EQ(r.BitCount, 8);
    // Skipped registers are reported before skipped bits, each with its reason.
    EXPECT_EQ(r.Skipped, (std::vector<std::string>{
                             "register CORE: a reserved word of the description syntax",
                             "bit BIG: bit number above 7",
                             "bit RC0: its register PORTC is not listed",
                             "bit C: listed twice",
                         }));
}

TEST(PpiGen, TheDescriptionReaderTakesWhatItWrites) {
    // With default options the writer still guesses the core, so the description carries CORE 14
    // and BANKS 4.
    TPpiResult r = writePpi(demo(), {});
    TDeviceINF reader;
    std::vector<std::string> events;
    reader.OnRegister = [&](const TDeviceINF& d) {
        events.push_back("R " + d.Name + "=" + d.Value);
    };
    reader.OnBit = [&](const TDeviceINF& d) {
        events.push_back("B " + d.Name + "=" + d.Register + "." + d.Value);
    };
    reader.OnCore = [&](const TDeviceINF& d) { events.push_back("CORE " + d.Value); };
    reader.OnBanks = [&](const TDeviceINF& d) { events.push_back("BANKS " + d.Value); };
    ParseDescription(reader, r.Text);
    // Addresses come back as four-digit hex. Within a register, bits arrive in bit-number order,
    // so T0IF (bit 2) comes before GIE (bit 7) even though the include lists GIE first.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "R INDF=0x0000", "R TMR0=0x0001", "R STATUS=0x0003", "R PORTB=0x0006",
                          "R PCLATH=0x000A", "R INTCON=0x000B", "R OPTION_REG=0x0081",
                          "R TRISB=0x0086", "R EEDATA=0x010C", "CORE 14", "BANKS 4", "B C=STATUS.0",
                          "B Z=STATUS.2", "B RP0=STATUS.5", "B RB0=PORTB.0", "B RB1=PORTB.1",
                          "B T0IF=INTCON.2", "B GIE=INTCON.7", "B PS0=OPTION_REG.0"}));
    // Only the lines the filter does not turn into items are reported: [REGEND] (line 11, left
    // empty), [INFOEND] (line 24, passed on) and the closing comment (line 25, left empty). An
    // error at a line's end is counted on the next line, in column 0.
    std::vector<std::string> errors;
    // An error with column 0 belongs to the line before it, so one is subtracted to name the line
    // where it arose.
    for (const TCocoError& e : reader.Errors())
        errors.push_back(std::to_string(e.Col == 0 ? e.Line - 1 : e.Line) + " #" +
                         std::to_string(e.Number));
    EXPECT_EQ(errors, (std::vector<std::string>{"11 #28", "24 #28", "24 #6", "25 #28"}));
}

TEST(PpiGen, GuessesTheCoreFromTheRegisters) {
    // Only register names matter to guessCore here, so every address is 0.
    auto core = [](std::vector<std::string> names) {
        TIncFile inc;
        for (auto& n : names)
            inc.Registers.push_back({n, 0});
        return guessCore(inc);
    };
    // STATUS with PCLATH gives 14. TBLPTRL or TOSU gives 16 even next to the 14-core registers.
    // STATUS with FSR and no PCLATH gives 12.
    EXPECT_EQ(core({"STATUS", "PCLATH"}), 14);
    EXPECT_EQ(core({"STATUS", "PCLATH", "TBLPTRL"}), 16);
    EXPECT_EQ(core({"TOSU"}), 16);
    EXPECT_EQ(core({"STATUS", "FSR"}), 12);
    // A forced core overrides the guess, and the description then writes CORE = 12 followed by
    // BANKS = 16, each ending in CRLF.
    TPpiOptions forced;
    forced.Core = 12;
    TPpiResult r = writePpi(demo(), forced);
    EXPECT_EQ(r.Core, 12);
    EXPECT_NE(r.Text.find("CORE = 12\r\nBANKS = 16\r\n"), std::string::npos);
}

TEST(PpiGen, Program) {
    TempDir out("ppigen");
    const std::string golden = testing_support::slurp(kGolden);

    // Output is captured, the temporary folder is the working folder, and 20000 is passed as the
    // run limit. If the program cannot run, an empty RunResult is returned, so the checks fail
    // instead of reading a missing value.
    auto run = [&](std::vector<std::string> args, std::vector<std::string> env = {}) {
        plat::SpawnOptions o;
        o.captureOutput = true;
        o.workingFolder = out.path();
        o.environment = std::move(env);
        auto r = plat::runProgram(kProgram, args, 20000, o);
        EXPECT_TRUE(r) << "ppigen did not run";
        return r.value_or(plat::RunResult{});
    };

    // Without -q, every skipped item is reported on the output with a "left out" line.
    auto r = run({kInc, "-o", out.file("a.ppi")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testing_support::slurp(out.file("a.ppi")), golden);
    EXPECT_NE(r.output.find("left out bit BIG: bit number above 7"), std::string::npos);

    // A device name is looked up in the assembler's include folders; the default output is
    // P<DEVICE>.ppi in the current folder.
    r = run({"pic16fdemo", "-q"}, {"GPUTILS_HEADER_PATH=/nonexistent:" + kDir});
    // The nonexistent first folder in the search path is passed over, and the include file is then
    // found in kDir.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testing_support::slurp(out.file("P16FDEMO.ppi")), golden);
    EXPECT_EQ(r.output.find("left out"), std::string::npos) << "-q keeps it quiet";

    // "-o -" sends the description to the captured output. Passing --core 14, the same as the
    // guess, leaves the text identical to the golden file.
    r = run({"--core", "14", "-q", "-o", "-", kInc});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, golden);

    struct Bad {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Usage errors exit with 2; missing or unusable input exits with 1. Each message only has to
    // appear somewhere in the output.
    const Bad bad[] = {
        {{}, 2, "Usage: ppigen"},
        {{"--core", "13", kInc}, 2, "the core must be 12, 14 or 16"},
        {{"--bogus", kInc}, 2, "unknown option --bogus"},
        {{kInc, "extra"}, 2, "Usage: ppigen"},
        {{out.file("missing.inc")}, 1, "no such file"},
        {{"16FNOSUCH"}, 1, "no include file for 16FNOSUCH"},
        {{testing_support::testDataDir() + "/devices/reader/info-first.ppi"},
         1,
         "lists no registers"},
    };
    for (const Bad& b : bad) {
        // The header path points at kDir, so 16FNOSUCH fails because no include file exists for
        // it, not because there is no path to search.
        r = run(b.args, {"GPUTILS_HEADER_PATH=" + kDir});
        EXPECT_EQ(r.exitCode, b.exitCode) << b.message;
        EXPECT_NE(r.output.find(b.message), std::string::npos) << r.output;
    }
}
