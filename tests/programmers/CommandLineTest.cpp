// Parameter templates: splitting into command and option part, into arguments, the macros, and
// what a real programmer process receives for hostile file names.

#include "ProgrammerTestSupport.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"

#include <gtest/gtest.h>

using programmer_test::installRecorder;
using programmer_test::waitForRecord;
using testing_support::TempDir;

using Args = std::vector<std::string>;

// Text is cut only when both brackets appear: the command is what comes before the '[', and the
// options are what lies between it and the first ']' after it, both trimmed. For example " x [ k ]
// y ] " gives "x" and "k", the tail " y ] " is dropped, and "a ] b [c" gives "a ] b" with empty
// options.
TEST(ParamTemplate, SplitParams) {
    struct Case {
        std::string params, command, options;
    };
    const Case cases[] = {
        {"-p$target-device$ [alt+P, ctrl+W]", "-p$target-device$", "alt+P, ctrl+W"},
        {"  a b  ", "  a b  ", ""},  // no brackets: untouched
        {"a [b", "a [b", ""},        // "[" alone
        {"a ]b", "a ]b", ""},        // "]" alone
        {"a ] b [c", "a ] b", ""},   // the only "]" before the "["
        {" x [ k ] y ] ", "x", "k"}, // the first "]" after the "["
        {"[alt+P]", "", "alt+P"},
        {"", "", ""},
        {"$long-hex-filename$ -iprogram", "$long-hex-filename$ -iprogram", ""},
    };
    for (const auto& c : cases) {
        // SplitParams is static, so no programmer definition is needed.
        const TParamParts parts = TProgrammer::SplitParams(c.params);
        EXPECT_EQ(parts.Command, c.command) << c.params;
        EXPECT_EQ(parts.Options, c.options) << c.params;
    }
}

// Spaces, tabs, CR and LF separate arguments, and double quotes group text and vanish, even in
// mid-word. Inside a quoted run a doubled quote gives one quote character, an unclosed quote runs
// to the end, and shell characters and backslashes stay plain text.
TEST(ParamTemplate, SplitsIntoArguments) {
    struct Case {
        std::string text;
        Args args;
    };
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc\r\nd", {"a", "b", "c", "d"}},
        {"-f \"two words\" x", {"-f", "two words", "x"}},
        {"-F\"a b\"c", {"-Fa bc"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"unterminated run", {"unterminated run"}},
        {"semi;colon $(x) `y` a|b", {"semi;colon", "$(x)", "`y`", "a|b"}},
        {"back\\slash", {"back\\slash"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTemplateArguments(c.text), c.args) << c.text;
}

// Splitting happens before expansion, so each case shows both the split and the macro results.
TEST(ParamTemplate, ExpandsMacros) {
    TMacroValues v;
    v.TargetDevice = "16F877A";
    v.HexFile = "/w/p.hex";
    v.AsmFile = "/w/p.ASM";
    struct Case {
        std::string text;
        Args args;
    };
    const Case cases[] = {
        {"$long-hex-filename$ -iprogram", {"/w/p.hex", "-iprogram"}},
        {"-PPIC$target-device$ -F$long-hex-filename$", {"-PPIC16F877A", "-F/w/p.hex"}},
        {"$hex-filename$ $long-hex-filename$", {"/w/p.hex", "/w/p.hex"}},
        // Only the first place of each macro is replaced.
        {"$hex-filename$ $hex-filename$", {"/w/p.hex", "$hex-filename$"}},
        {"a$hex-filename$b$hex-filename$", {"a/w/p.hexb$hex-filename$"}},
        {"$asm-filename$ $long-asm-filename$", {"/w/p.ASM", "/w/p.ASM"}},
        // Case-sensitive.
        {"$HEX-FILENAME$ $Target-Device$", {"$HEX-FILENAME$", "$Target-Device$"}},
        {"$target-device$$hex-filename$", {"16F877A/w/p.hex"}},
        {"\"$long-hex-filename$\"", {"/w/p.hex"}},
        {"no macros", {"no", "macros"}},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ExpandTemplateArguments(SplitTemplateArguments(c.text), v);
        EXPECT_TRUE(line.ok()) << c.text;
        EXPECT_EQ(line.Arguments, c.args) << c.text;
    }
}

// Each replacement is pasted in as final text: the macro names inside HexFile and AsmFile stay
// literal. The space in HexFile does not split the argument either, because splitting has already
// happened.
TEST(ParamTemplate, ReplacementsAreNeverExpandedAgainOrSplit) {
    TMacroValues v;
    v.TargetDevice = "16F84";
    v.HexFile = "/w/$long-asm-filename$ x.hex";
    v.AsmFile = "/w/$hex-filename$.asm";
    const TCommandLine line = ExpandTemplateArguments(
        SplitTemplateArguments("$hex-filename$ $long-asm-filename$ $long-hex-filename$"), v);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.Arguments, (Args{"/w/$long-asm-filename$ x.hex", "/w/$hex-filename$.asm",
                                    "/w/$long-asm-filename$ x.hex"}));
}

// A device name must be non-empty, made only of letters and digits, and not overly long; the
// 33-character string is refused.
TEST(ParamTemplate, DeviceNamesAreLettersAndDigits) {
    for (const char* good : {"16F877A", "PIC18F4550", "p16f84", "A"})
        EXPECT_TRUE(IsValidDeviceName(good)) << good;
    for (const char* bad : {"", "16F877A;rm", "16F 84", "$(x)", "-P", "16f84\n", "a/b",
                            "123456789012345678901234567890123"})
        EXPECT_FALSE(IsValidDeviceName(bad)) << bad;

    TMacroValues v;
    v.HexFile = "/w/p.hex";
    v.TargetDevice = "16F84 --erase";
    // The device is checked only when the template uses $target-device$, and a bad one fails the
    // whole line.
    EXPECT_FALSE(ExpandTemplateArguments({"-P$target-device$"}, v).ok());
    // A template that does not use the device does not need one.
    v.TargetDevice = "";
    EXPECT_TRUE(ExpandTemplateArguments({"$hex-filename$"}, v).ok());
}

// With a hook set, the command line is still built for the programmer itself: its folder joined to
// its file name, then the expanded command part, with the bracketed options left out.
TEST(ParamTemplate, BuildCommandLineForHooksMPLABAndTheAssemblerFile) {
    TempDir t;
    TProgrammer p;
    p.HexFile = t.write("Work/prog.hex", ":00000001FF\r\n");
    t.write("Work/prog.ASM", "");
    p.TargetDevice = "16F628A";
    p.Add("Hooked", "/opt/my prog", "wrap.sh", "-p$target-device$ $asm-filename$ [alt+x]", "pp");
    p.Select("Hooked");
    TCommandLine line = p.BuildCommandLine();
    ASSERT_TRUE(line.ok());
    // The assembler file as the compiler spelt it on disk.
    EXPECT_EQ(line.Arguments,
              (Args{"/opt/my prog/pp", "-p16F628A", plat::joinPath(t.path(), "Work/prog.ASM")}));

    p.Add("MPLAB", "/opt/mplab", "", "$hex-filename$ maximize=true [x]", "MPLAB.EXE");
    // Select matches names case-insensitively, and it is the "MPLAB" name that makes
    // BuildCommandLine go through MPLABLink.
    p.Select("mplab");
    // MPLAB's device table has no 16F628A: the project is refused with the reason.
    TCommandLine refused = p.BuildCommandLine();
    // The default MPLABLink refuses a device it does not know and names that device in Error.
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.Error.find("16F628A"), std::string::npos) << refused.Error;
    p.MPLABLink = nullptr;
    EXPECT_FALSE(p.BuildCommandLine().ok()); // no MPLAB link
    std::string seen;
    // The link receives the unexpanded command text (here with a leading space), the HEX path and
    // the device. Its returned project path becomes the only argument.
    p.MPLABLink = [&](std::string_view options, const std::string& hex, const std::string& dev) {
        seen = std::string(options) + "|" + hex + "|" + dev;
        return TMPLABProject{"/tmp/project.pjt", ""};
    };
    line = p.BuildCommandLine();
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.Arguments, (Args{"/tmp/project.pjt"}));
    EXPECT_EQ(seen, " $hex-filename$ maximize=true|" + p.HexFile + "|16F628A");
}

// ---------------------------------------------------------------------------------------------
// Hostile names reach a real programmer process as one argument each, unchanged.

namespace {

// Bundles everything one launch needs: ShowError messages are collected instead of shown, and the
// destructor closes the started process so no recorder outlives the test.
struct Launch {
    TempDir t;
    TProgrammer programmer;
    TProcess process;
    TProgrammerHost host;
    std::vector<std::string> errors;
    Launch() {
        host.ShowError = [this](const std::string& m) { errors.push_back(m); };
    }
    ~Launch() { CloseProgrammerProcess(process); }
};

} // namespace

TEST(HostileNames, EachFileNameArrivesAsOneUnchangedArgument) {
    // Shell substitution, quotes, control characters, a leading dash and UTF-8 all have to pass
    // through as data.
    const std::vector<std::string> names = {
        "plain",          "two words",     "quote\"d",    "single'quote", "semi;colon",
        "$(touch pwned)", "`touch pwned`", "line\nbreak", "tab\there",    "star*",
        "-leading dash",  "pipe|amp&gt>",  "back\\slash", "$HOME",        "caf\xc3\xa9",
    };
    Launch l;
    // The programmer's own folder has a hostile name too, which tests the working folder and the
    // program path as well.
    const std::string programmerFolder = l.t.file("Programmer dir $(x) ;");
    installRecorder(programmerFolder, "rec");
    l.programmer.Add("Recorder", programmerFolder, "",
                     "-x $long-hex-filename$ -f$hex-filename$ \"$long-asm-filename$\" "
                     "-d$target-device$ [alt+p]",
                     "rec");
    l.programmer.Select("Recorder");
    for (const auto& name : names) {
        const std::string folder = l.t.file("work " + name);
        const std::string hex =
            l.t.write("work " + name + "/" + name + ".hex", programmer_test::kValidHex);
        // Removing the last record makes waitForRecord wait for this launch's output, not find the
        // one left by the previous name.
        plat::removeFile(plat::joinPath(programmerFolder, "argrec.out"));
        // A plain start returns false; only a hand-over to a redirect plug-in returns true.
        EXPECT_FALSE(LaunchProgrammer(l.programmer, l.process, hex, "16F877A", l.host, {}));
        const auto rec = waitForRecord(programmerFolder);
        ASSERT_TRUE(rec) << name;
        EXPECT_EQ(rec->cwd, programmerFolder) << name;
        // No assembler file exists here, so $long-asm-filename$ falls back to the HEX path with
        // its extension changed to ".asm".
        const std::string asmFile = plat::changeFileExt(hex, ".asm");
        // Five arguments in all: "[alt+p]" adds none, and the quotes around the assembler macro
        // are gone.
        EXPECT_EQ(rec->args, (Args{"-x", hex, "-f" + hex, asmFile, "-d16F877A"})) << name;
        EXPECT_TRUE(l.errors.empty()) << name;
    }
    // Waiting for the last recorder first means a command it might have run has finished before
    // the checks below look for its traces.
    l.process.Process.waitFor(5000);
    // No name was ever run as a command.
    EXPECT_FALSE(plat::pathExists(plat::joinPath(programmerFolder, "pwned")));
    EXPECT_FALSE(plat::pathExists(l.t.file("pwned")));
    EXPECT_FALSE(plat::pathExists(plat::joinPath(plat::currentFolder(), "pwned")));
}

// Each hostile device name, and the empty one, must be refused before any process exists: exactly
// one error, no process and no record file.
TEST(HostileNames, AHostileDeviceNameStartsNothing) {
    Launch l;
    const std::string folder = l.t.file("Programmer");
    installRecorder(folder, "rec");
    l.programmer.Add("Recorder", folder, "", "-P$target-device$ $hex-filename$", "rec");
    l.programmer.Select("Recorder");
    const std::string hex = l.t.write("p.hex", programmer_test::kValidHex);
    for (const char* device : {"16F84 -E", "16F84;id", "$(id)", ""}) {
        l.errors.clear();
        EXPECT_FALSE(LaunchProgrammer(l.programmer, l.process, hex, device, l.host, {}));
        EXPECT_EQ(l.errors, (std::vector<std::string>{"Invalid device name"})) << device;
        EXPECT_FALSE(l.process.HasProcess()) << device;
    }
    EXPECT_FALSE(plat::pathExists(plat::joinPath(folder, "argrec.out")));
}
