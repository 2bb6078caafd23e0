// The MPLAB link: device ids, development modes, the project files it writes (golden files
// under tests/data/programmers/mplab, one folder per case), its override files, and a launch
// of an "mplab" programmer that gets the project.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "programmers/cMPLAB.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::TempDir;

namespace {

/// A TMPLAB that never sees the program folder's override files.
TMPLAB builtIn(const std::string& options = "") {
    TMPLAB m;
    m.DataFolder = "/nonexistent-folder";
    m.OptionText = options;
    m.Load();
    return m;
}

} // namespace

TEST(MPLAB, DeviceIds) {
    const TMPLAB m = builtIn();
    EXPECT_EQ(m.DeviceCount(), 154u);
    const struct {
        const char* device;
        const char* id;
    } cases[] = {
        {"16F877A", "0x877A"},      {"16f877a", "0x877A"}, {"  16F84  ", "0x684A"},
        {"16F84A", "0x6F84"},       {"16CR62", "0xDC62"},  {"16CR63", "0x6D63"},
        {"16F876A", "0x876A"},      {"12C508", "0x2508"},  {"14000", "0x4000"},
        {" pic16f877a ", "0x0000"}, {"16F999", "0x0000"},  {"", "0x0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.DeviceID(c.device), c.id) << c.device;
    EXPECT_TRUE(m.HasDevice(" 16f628 "));
    EXPECT_FALSE(m.HasDevice("pic16f628"));
}

TEST(MPLAB, DeviceLines) {
    TMPLAB m;
    const struct {
        const char* line;
        const char* device;
        const char* id;
    } cases[] = {
        {"16F1 = 0x1a2b", "16f1", "0x1A2B"}, // hexadecimal after 0x
        {"16F2=4660", "16F2", "0x1234"},     // decimal otherwise
        {"16F3 = $10", "16f3", "0x0000"},    // not a number: 0
        {"16F4 = 0x", "16f4", "0x0000"},
        {"16F5 = 12 34", "16f5", "0x0000"},
        {"16F2 = 0x9999", "16f2", "0x1234"},          // the first entry stays
        {" 18F452 = 0x452f = x", "18f452", "0x0000"}, // the value is all after the first "="
        {"no equals sign", "no equals sign", "0x0000"},
    };
    for (const auto& c : cases)
        m.AddDeviceLine(c.line);
    for (const auto& c : cases)
        EXPECT_EQ(m.DeviceID(c.device), c.id) << c.line;
    EXPECT_FALSE(m.HasDevice("no equals sign"));
}

TEST(MPLAB, DevelopmentMode) {
    const struct {
        const char* options;
        int mode;
    } cases[] = {
        {"", 1},
        {"   ", 1},
        {" maximize=true, start=true, mode=2", 2},
        {"mode=x", 1},
        {"mode=3, mode=4", 4},
        {"mode=3, mode=x", 1}, // the last one wins, and it is not a number
        {" MODE = 7 ", 7},
        {"modes=3", 1},
        {"mode", 1},
        {"mode=99999999999", 1},
        {"start=true,,mode=-2", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(builtIn(c.options).DevelopmentMode(), c.mode) << c.options;
}

TEST(MPLAB, BuiltInTemplate) {
    const TMPLAB m = builtIn();
    ASSERT_EQ(m.Template().size(), 65u);
    EXPECT_EQ(m.Template().front(), "[PROJECT]");
    EXPECT_EQ(m.Template()[1], "Target=$hex-filename$");
    EXPECT_EQ(m.Template()[4], "ToolSuite=Torvex");
    EXPECT_EQ(m.Template().back(), "CodeCoverageReset=1");
}

TEST(MPLAB, ProjectFilesMatchTheGoldenFiles) {
    const std::string root = testing_support::testDataDir() + "/programmers/mplab";
    int cases = 0;
    for (const auto& dir : plat::listDir(root)) {
        if (!dir.isDir)
            continue;
        SCOPED_TRACE(dir.name);
        ++cases;
        const std::string folder = root + "/" + dir.name;
        TIniFile ini;
        ini.LoadFromBytes(plat::readFile(folder + "/case.ini").value_or(""));
        TempDir t;
        const std::string hex = t.write(ini.ReadString("Case", "Hex", ""), ":00000001FF\r\n");
        TMPLAB m;
        // Override files, when the case has them, lie in its folder.
        m.DataFolder = folder;
        m.OptionText = " " + ini.ReadString("Case", "Options", "");
        const TMPLABProject project = m.WriteProject(hex, ini.ReadString("Case", "Device", ""));
        ASSERT_TRUE(project.ok()) << project.Error;
        EXPECT_EQ(project.Path, plat::changeFileExt(hex, ".pjt"));
        EXPECT_EQ(testing_support::slurp(project.Path),
                  testing_support::slurp(folder + "/expected.pjt"));
    }
    EXPECT_GE(cases, 4);
}

TEST(MPLAB, AnOverrideTableReplacesTheBuiltInOne) {
    TempDir t;
    t.write("app/mplab-device.tpl", "18F4550 = 0x4550\n");
    TMPLAB m;
    m.DataFolder = t.file("app");
    m.Load();
    EXPECT_EQ(m.DeviceCount(), 1u);
    EXPECT_EQ(m.DeviceID("18f4550"), "0x4550");
    // Listed by the built-in table, but not by the file that replaces it.
    EXPECT_EQ(m.DeviceID("16F877A"), "0x0000");
    const std::string hex = t.write("p.hex", ":00000001FF\r\n");
    EXPECT_FALSE(m.WriteProject(hex, "16F877A").ok());
}

TEST(MPLAB, InsertedNamesAreNeverSearchedForMacros) {
    TMPLAB m = builtIn(" mode=3");
    const std::string text = m.ProjectText("/p/$target-device$ $dev-mode$.hex", "16F84A");
    EXPECT_NE(text.find("Target=$target-device$ $dev-mode$.hex\r\n"), std::string::npos);
    EXPECT_NE(text.find("Development_Mode=3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Processor=0x6F84\r\n"), std::string::npos);
}

TEST(MPLAB, RefusalsWriteNothingAndKeepAnOlderProject) {
    TempDir t;
    const std::string hex = t.write("prog.hex", ":00000001FF\r\n");
    const std::string pjt = t.write("prog.pjt", "old project\r\n");
    TMPLAB m = builtIn();
    m.DataFolder = "/nonexistent-folder";
    // A device MPLAB does not know is said, not written as processor 0x0000.
    TMPLABProject p = m.WriteProject(hex, "16F1939");
    EXPECT_FALSE(p.ok());
    EXPECT_NE(p.Error.find("16F1939"), std::string::npos) << p.Error;
    EXPECT_EQ(testing_support::slurp(pjt), "old project\r\n");
    // A line break in the HEX file's name would add lines of its own to the project.
    p = m.WriteProject(t.file("bad\nProcessor=0x1234.hex"), "16F84A");
    EXPECT_FALSE(p.ok());
    EXPECT_FALSE(plat::fileExists(t.file("bad\nProcessor=0x1234.pjt")));
    // A folder that cannot be written: the file system's reason, and no project.
    if (geteuid() != 0) {
        plat::createDirs(t.file("locked"));
        const std::string lockedHex = t.write("locked/p.hex", ":00000001FF\r\n");
        chmod(t.file("locked").c_str(), 0555);
        p = m.WriteProject(lockedHex, "16F84A");
        chmod(t.file("locked").c_str(), 0755);
        EXPECT_FALSE(p.ok());
        EXPECT_FALSE(plat::fileExists(t.file("locked/p.pjt")));
    }
    // Written again, the project replaces the older one.
    p = m.WriteProject(hex, "16f84a");
    ASSERT_TRUE(p.ok()) << p.Error;
    EXPECT_NE(testing_support::slurp(pjt).find("Processor=0x6F84\r\n"), std::string::npos);
}

TEST(MPLAB, ProgrammerNames) {
    for (const char* name : {"mplab", "MPLAB.exe", "Mplab.EXE", " mplab "})
        EXPECT_TRUE(IsMPLABFileName(name)) << name;
    for (const char* name : {"mplab.sh", "mplab2", "", "pk2cmd"})
        EXPECT_FALSE(IsMPLABFileName(name)) << name;
}

// An "mplab" programmer is started with the project written beside the HEX file, whatever the
// letter case of its executable and with or without ".exe"; a device MPLAB does not know stops
// the launch with the reason.
TEST(MPLAB, LaunchStartsMPLABWithTheProject) {
    using namespace programmer_test;
    for (const char* definition : {"MPLAB.exe", "mplab"}) {
        SCOPED_TRACE(definition);
        TempDir t;
        installRecorder(t.file("MPLAB IDE"), "mplab");
        const std::string hex = t.write("work/blink.hex", kValidHex);
        TProgrammer programmer;
        programmer.Add("MPLAB", t.file("MPLAB IDE"), "", "maximize=true, mode=2", definition);
        ASSERT_TRUE(programmer.Select("MPLAB"));
        TProcess process;
        TProgrammerHost host;
        std::vector<std::string> errors;
        host.ShowError = [&](const std::string& m) { errors.push_back(m); };
        TClosePolls polls;

        EXPECT_FALSE(LaunchProgrammer(programmer, process, hex, "16F999", host, polls));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("16F999"), std::string::npos);
        EXPECT_FALSE(plat::fileExists(t.file("work/blink.pjt")));

        EXPECT_FALSE(LaunchProgrammer(programmer, process, hex, "16F877A", host, polls));
        const auto rec = waitForRecord(t.file("MPLAB IDE"));
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->args, (std::vector<std::string>{t.file("work/blink.pjt")}));
        const std::string project = testing_support::slurp(t.file("work/blink.pjt"));
        EXPECT_NE(project.find("Target=blink.hex\r\n"), std::string::npos);
        EXPECT_NE(project.find("Processor=0x877A\r\n"), std::string::npos);
        EXPECT_NE(project.find("Development_Mode=2\r\n"), std::string::npos);
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(CloseProgrammerProcess(process, polls), 0);
    }
}
