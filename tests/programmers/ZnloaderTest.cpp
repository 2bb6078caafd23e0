// The bootloader stand-in: the Intel HEX check, its command line, and the program itself with
// its report and exit codes.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/VersionInfo.h"
#include "tools/znloader/cIntelHex.h"
#include "tools/znloader/cLoaderCommand.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::TempDir;

// Each case gives a HEX text with the number of records, data bytes and the lowest and highest
// data address that CheckIntelHex must report. For example, the linear record 0x0001 raises data
// at offset 0x0010 to 0x10010, and the segment record 0x1000, times 16, puts offset 0x0000 at
// 0x10000.
TEST(IntelHex, ValidFiles) {
    struct Case {
        std::string text;
        int records;
        size_t bytes;
        uint32_t low, high;
    };
    const Case cases[] = {
        {":00000001FF\r\n", 1, 0, 0, 0},
        {programmer_test::kValidHex, 3, 6, 0x0000, 0x400F},
        // LF and lone CR line ends, blank lines, lower-case digits, blanks around records.
        {":0400000000308a0042\n\n  :00000001ff  \n\n", 2, 4, 0, 3},
        {":0400000000308A0042\r:00000001FF", 2, 4, 0, 3},
        // Extended linear and segment addresses move the data.
        {":020000040001F9\r\n:01001000559A\r\n:00000001FF\r\n", 3, 1, 0x10010, 0x10010},
        {":020000021000EC\r\n:0100000055AA\r\n:00000001FF\r\n", 3, 1, 0x10000, 0x10000},
        // Start address records are accepted.
        {":0400000500000000F7\r\n:00000001FF\r\n", 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const THexSummary s = CheckIntelHex(c.text);
        EXPECT_TRUE(s.Valid) << c.text << s.Error;
        EXPECT_EQ(s.Records, c.records) << c.text;
        EXPECT_EQ(s.DataBytes, c.bytes) << c.text;
        // With no data bytes the address range has no meaning, so it is compared only when the
        // case carries data.
        if (c.bytes) {
            EXPECT_EQ(s.LowAddress, c.low) << c.text;
            EXPECT_EQ(s.HighAddress, c.high) << c.text;
        }
    }
}

// ErrorLine is the 1-based line of the failing record, or 0 when the fault is in the file as a
// whole: empty, only blanks, or no end record.
TEST(IntelHex, DamagedFiles) {
    struct Case {
        std::string text;
        int line;
        std::string error;
    };
    // In the checksum case the record's bytes 04+30+8A sum to 0xBE, and 0x100-0xBE gives the 0x42
    // named in the message. The last two texts are built with an explicit length so the embedded
    // NUL stays in the string and is checked as a character.
    const Case cases[] = {
        {"", 0, "the file holds no records"},
        {"\r\n  \r\n", 0, "the file holds no records"},
        {":0400000000308A0042\r\n", 0, "the end record is missing"},
        {":0400000000308A0043\r\n:00000001FF\r\n", 1, "checksum 0x43 should be 0x42"},
        {"0400000000308A0042\r\n", 1, "a record must start with ':'"},
        {":0400000000308A004\r\n", 1, "odd number of hex digits"},
        {":04000000003G8A0042\r\n", 1, "not a hex digit"},
        {":00000001\r\n", 1, "record too short"},
        {":0500000000308A0041\r\n", 1, "record length 4 does not match its byte count 5"},
        {":00000001FF\r\n:00000001FF\r\n", 2, "text after the end record"},
        {":00000001FF\r\ngarbage", 2, "text after the end record"},
        {":0100000155A9\r\n", 1, "the end record holds data"},
        {":0100000655A4\r\n", 1, "unknown record type 0x06"},
        {":0100000400FB\r\n", 1, "a linear address record holds 2 bytes"},
        {":0100000200FD\r\n", 1, "a segment address record holds 2 bytes"},
        {":020000050000F9\r\n", 1, "a start address record holds 4 bytes"},
        {std::string(":00000001FF\0", 12), 1, "odd number of hex digits"},
        {std::string(":00000\0"
                     "01FF",
                     11),
         1, "not a hex digit"},
    };
    for (const auto& c : cases) {
        const THexSummary s = CheckIntelHex(c.text);
        EXPECT_FALSE(s.Valid) << c.text;
        EXPECT_EQ(s.ErrorLine, c.line) << c.text;
        EXPECT_EQ(s.Error, c.error) << c.text;
    }
}

// Switches are matched without regard to case ("-IVERIFY") and in any order with the file name; no
// arguments at all means the Window operation.
TEST(LoaderCommandLine, Parses) {
    using znloader::Operation;
    struct Case {
        std::vector<std::string> args;
        Operation op;
        std::string hex;
        bool show;
        std::string error;
    };
    const Case cases[] = {
        {{"/w/p.hex", "-iprogram"}, Operation::Program, "/w/p.hex", false, ""},
        {{"-IVERIFY", "/w/p.hex"}, Operation::Verify, "/w/p.hex", false, ""},
        {{"/w/p.hex", "-iread", "-winshow"}, Operation::Read, "/w/p.hex", true, ""},
        {{"-ierase"}, Operation::Erase, "", false, ""},
        {{"/w/p.hex", "-iinformation"}, Operation::Information, "/w/p.hex", false, ""},
        {{"/w/p.hex", "-ioptions"}, Operation::Options, "/w/p.hex", false, ""},
        {{"/w/p.hex", "-iwindow"}, Operation::Window, "/w/p.hex", false, ""},
        {{}, Operation::Window, "", false, ""},
        {{"-iprogram"}, Operation::Program, "", false, "the program operation needs a HEX file"},
        {{"-iread"}, Operation::Read, "", false, "the read operation needs a HEX file"},
        {{"a.hex", "-iprogram", "-ierase"},
         Operation::Program,
         "a.hex",
         false,
         "only one operation may be given"},
        {{"a.hex", "b.hex"}, Operation::Window, "a.hex", false, "only one HEX file may be given"},
        {{"a.hex", "-iformat"}, Operation::Window, "a.hex", false, "unknown switch -iformat"},
    };
    for (const auto& c : cases) {
        const auto r = znloader::ParseCommandLine(c.args);
        EXPECT_EQ(r.Error, c.error);
        // For a rejected command line only the message is compared; the operation, file and window
        // flag listed in the table are not checked.
        if (!c.error.empty())
            continue;
        EXPECT_EQ(r.Op, c.op);
        EXPECT_EQ(r.HexFile, c.hex);
        EXPECT_EQ(r.ShowWindow, c.show);
    }
}

// Runs the built loader as a separate program. Per the table, exit code 1 marks a command-line
// error, 2 a HEX file that cannot be read (missing, or a folder), and 3 a file that reads but is
// not valid Intel HEX. The good file sits in a folder whose name holds a blank, so the path must
// reach the loader as one argument.
TEST(LoaderProgram, ReportsAndExitCodes) {
    const std::string loader = testing_support::binDir() + "/ZNLoader/znloader";
    ASSERT_TRUE(plat::fileExists(loader));
    TempDir t;
    const std::string good = t.write("a b/good.hex", programmer_test::kValidHex);
    const std::string bad = t.write("bad.hex", ":0400000000308A0043\r\n:00000001FF\r\n");
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    const Case cases[] = {
        {{good, "-iprogram"}, 0, "would program 6 bytes into the device"},
        {{good, "-iverify"}, 0, "HEX file: 3 records, 6 data bytes at 0x0000-0x400F"},
        {{good, "-iread", "-winshow"}, 0, "would read the device into the HEX file and show it"},
        {{t.file("new.hex"), "-iread"}, 0, "would read the device into the HEX file"},
        {{good, "-ierase"}, 0, "would erase the device"},
        {{good, "-iinformation"}, 0, "would show the device and loader information"},
        {{good, "-ioptions"}, 0, "would show the loader options"},
        {{good, "-iwindow"}, 0, "would open the loader window"},
        {{bad, "-iprogram"}, 3, "error: not a valid Intel HEX file (line 1): checksum"},
        {{t.file("missing.hex"), "-iprogram"}, 2, "error: cannot read the HEX file"},
        {{t.path(), "-iverify"}, 2, "error: cannot read the HEX file"},
        {{good, "-ibogus"}, 1, "error: unknown switch -ibogus"},
        {{"-iprogram"}, 1, "error: the program operation needs a HEX file"},
    };
    for (const auto& c : cases) {
        const auto r = plat::runProgram(loader, c.args, 10000);
        // A run that yields no result ends the test, since the checks below read its exit code and
        // output.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode, c.exit) << c.says;
        // Only a part of the output must appear, so the checksum message is matched up to the word
        // "checksum".
        EXPECT_NE(r->output.find(c.says), std::string::npos) << r->output;
    }
}

// Reads the product name from the loader's version information, then runs it twice with the log
// variable set.
TEST(LoaderProgram, AnswersVersionInfoAndWritesTheLog) {
    const std::string loader = testing_support::binDir() + "/ZNLoader/znloader";
    const auto version = plat::readProgramVersion(loader);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->productName, "Zarnoth Loader");

    TempDir t;
    const std::string hex = t.write("p.hex", programmer_test::kValidHex);
    const std::string log = t.file("log.txt");
    // The variable is removed again before the log is read, so the tests that follow run without
    // it.
    setenv("ZNLOADER_LOG", log.c_str(), 1);
    plat::runProgram(loader, {hex, "-iprogram"}, 10000);
    plat::runProgram(loader, {hex, "-ierase"}, 10000);
    unsetenv("ZNLOADER_LOG");
    const std::string text = testing_support::slurp(log);
    EXPECT_NE(text.find("znloader: program " + hex + "\n"), std::string::npos) << text;
    // The erase report must follow its command line directly, which shows each run's report is
    // written after its heading.
    EXPECT_NE(text.find("znloader: erase " + hex + "\nwould erase"), std::string::npos) << text;
    size_t runs = 0;
    // Each search starts one past the previous match, so every "exit=0" line is counted once; two
    // runs that both succeeded give 2.
    for (size_t at = text.find("exit=0\n"); at != std::string::npos;
         at = text.find("exit=0\n", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u) << text;
}
