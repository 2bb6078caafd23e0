// The whole chain an F9 starts: bin/tvplus merges the sample, runs bin/Includes/TvPrc on it and
// then bin/app, which leaves the HEX file beside the source.

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::binDir;
using testing_support::slurp;
using testing_support::TempDir;

namespace {

std::optional<plat::RunResult> runFrontEnd(const TempDir& dir, const std::string& source,
                                           std::vector<std::string> options = {"--no-window"},
                                           std::vector<std::string> environment = {}) {
    plat::SpawnOptions o;
    o.workingFolder = dir.path();
    o.captureOutput = true;
    o.environment = std::move(environment);
    options.push_back(dir.file(source));
    return plat::runProgram(binDir() + "/tvplus", options, 120000, o);
}

constexpr const char* kProgram = "DEVICE 16F877A\r\nHIGH PORTB.0\r\nEND\r\n";

class FrontEndRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plat::fileExists(binDir() + "/tvplus"))
            GTEST_SKIP() << "tvplus is not built";
        if (!harness::picToolsAvailable())
            GTEST_SKIP() << "gpasm and gpsim are needed";
    }
};

} // namespace

TEST_F(FrontEndRun, SampleBlinkBuildsItsHexFile) {
    TempDir dir("e2e");
    dir.write("blink.bas", slurp(testing_support::sourceDir() + "/data/samples/blink.bas"));
    auto r = runFrontEnd(dir, "blink.bas");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 0) << r->output;
    EXPECT_TRUE(plat::fileExists(dir.file("blink.hex")));
    auto results = plat::splitLines(slurp(dir.file("blink.tde")));
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0].rfind("16F877A,", 0), 0u) << results[0];
    EXPECT_NE(slurp(dir.file("blink.ASM")).find("#define _maxmem 8192"), std::string::npos);
}

TEST_F(FrontEndRun, AnErrorInAnIncludeFileReachesTheResults) {
    TempDir dir("e2e");
    dir.write("main.bas", "DEVICE 16F877A\r\nINCLUDE \"util.inc\"\r\nHIGH PORTB.0\r\n");
    dir.write("util.inc", "' helpers\r\nPRINT 1\r\n");
    dir.write("main.hex", ":00000001FF\r\n");
    auto r = runFrontEnd(dir, "main.bas");
    ASSERT_TRUE(r);
    auto results = plat::splitLines(slurp(dir.file("main.tde")));
    ASSERT_EQ(results.size(), 2u) << slurp(dir.file("main.tde"));
    EXPECT_EQ(results[0], "ERROR");
    EXPECT_EQ(results[1], "Error at Line [2] In file [" + dir.file("util.inc") +
                              "] *** The statement PRINT is not supported by this compiler! ***");
    EXPECT_FALSE(plat::fileExists(dir.file("main.hex")));
    // The compiler proper ran to its end: the run's status is 0, and the results file alone
    // says that the program has errors.
    EXPECT_EQ(r->exitCode, 0);
}

TEST_F(FrontEndRun, LinksPlantedAtOutputNamesAreReplacedNotWrittenThrough) {
    TempDir dir("e2e");
    const std::string outside = dir.file("elsewhere");
    plat::createDirs(outside);
    const char* outputs[] = {".bin", ".fil", ".tde", ".hex", ".ASM", ".lst", ".cod"};
    for (const char* good : {"yes", "no"}) {
        const bool builds = std::string(good) == "yes";
        const std::string project = dir.file(std::string("project-") + good);
        plat::createDirs(project);
        // A program that builds, and one with an error (whose results the front end writes).
        EXPECT_TRUE(plat::writeFile(project + "/main.bas",
                                    builds ? kProgram : "DEVICE 16F877A\r\nPRINT 1\r\n"));
        for (const char* ext : outputs) {
            const std::string target = outside + "/" + good + ext;
            EXPECT_TRUE(plat::writeFile(target, "keep"));
            chmod(target.c_str(), 0444);
            ASSERT_EQ(symlink(target.c_str(), (project + "/main" + ext).c_str()), 0);
        }
        plat::SpawnOptions o;
        o.captureOutput = true;
        auto r = plat::runProgram(binDir() + "/tvplus", {"--no-window", project + "/main.bas"},
                                  120000, o);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode, 0) << r->output;
        for (const char* ext : outputs) {
            const std::string target = outside + "/" + good + ext;
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0444u) << good << ext << " was made writable";
            EXPECT_EQ(slurp(target), "keep") << good << ext << " was written through the link";
        }
        const auto results = plat::splitLines(slurp(project + "/main.tde"));
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results[0] == "ERROR", !builds) << results[0];
        if (builds) {
            for (const char* ext : {".hex", ".ASM", ".lst", ".cod", ".tde"}) {
                struct stat st {};
                ASSERT_EQ(lstat((project + "/main" + ext).c_str(), &st), 0) << ext;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << ext;
            }
        }
        // Nothing of the run is left behind in the folder.
        for (const auto& e : plat::listDir(project))
            EXPECT_NE(e.name.rfind(".tvx-", 0), 0u) << e.name;
    }
}

TEST_F(FrontEndRun, NamesThatLookLikeOptionsOrAreVeryLongAreCompiled) {
    TempDir dir("e2e");
    const std::string names[] = {"-main.bas", "--help.bas", std::string(246, 'n') + ".bas"};
    for (const auto& name : names) {
        dir.write(name, kProgram);
        auto r = runFrontEnd(dir, name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode, 0) << name.size() << ": " << r->output;
        const std::string base = dir.file(plat::changeFileExt(name, ""));
        EXPECT_TRUE(plat::fileExists(base + ".hex")) << name.size() << ": " << r->output;
        const auto results = plat::splitLines(slurp(base + ".tde"));
        ASSERT_FALSE(results.empty()) << name.size();
        EXPECT_EQ(results[0].rfind("16F877A,", 0), 0u) << results[0];
    }
}

TEST_F(FrontEndRun, ANameWithALineBreakIsRefusedWithAReason) {
    TempDir dir("e2e");
    dir.write("ma\nin.bas", kProgram);
    auto r = runFrontEnd(dir, "ma\nin.bas");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 1);
    const auto results = plat::splitLines(slurp(dir.file("ma\nin.tde")));
    ASSERT_EQ(results.size(), 2u) << slurp(dir.file("ma\nin.tde"));
    EXPECT_EQ(results[0], "ERROR");
    EXPECT_EQ(results[1], "The name " + dir.file("ma?in.bas") +
                              " holds a line break, which the compiler cannot use: rename the "
                              "file");
}

TEST_F(FrontEndRun, QuietWrongResultsAreSaid) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        int exitCode;
        std::vector<std::string> lines; ///< the results file from its second line on
        std::string firstLine;          ///< "" to leave it unchecked
    };
    // A long line of code; a long comment is never searched for names and stays accepted.
    std::string longLine = "x = 1";
    while (longLine.size() < 20004)
        longLine += " + 1";
    const Case cases[] = {
        {"a -P device that does not exist",
         kProgram,
         {"--no-window", "-PNOSUCH"},
         1,
         {"Unrecognised PICmicro type.", "Cannot find its corresponding .PPI file.",
          "Make sure it has one in the compiler's Includes/PPI folder.",
          "If not, then it is not yet supported by the compiler."},
         "ERROR"},
        {"a -P device in the form the front end cannot look up",
         kProgram,
         {"--no-window", "-PPIC16F84A"},
         1,
         {"Unrecognised PICmicro type.", "Cannot find its corresponding .PPI file.",
          "Make sure it has one in the compiler's Includes/PPI folder.",
          "If not, then it is not yet supported by the compiler."},
         "ERROR"},
        {"a line over 16 KB in a file without $DEFINE",
         "DEVICE 16F877A\r\nDIM x AS WORD\r\n" + longLine + "\r\nEND\r\n",
         {"--no-window"},
         1,
         {"Error at Line [3] In file [@] *** The line is too long: " +
          std::to_string(longLine.size()) +
          " characters, at most "
          "16384 outside comments and strings! ***"},
         "ERROR"},
        {"a comment over 16 KB",
         "DEVICE 16F877A\r\n' " + std::string(20000, 'c') + "\r\nHIGH PORTB.0\r\nEND\r\n",
         {"--no-window"},
         0,
         {},
         "16F877A,"},
        {"preprocessor warnings of a build that succeeds",
         "DEVICE 16F877A\r\n$UNDEF NEVER\r\nHIGH PORTB.0\r\nEND\r\n",
         {"--no-window"},
         0,
         {"Warning at Line [2] In file [@] NEVER was not defined"},
         "16F877A,"},
    };
    for (const auto& c : cases) {
        TempDir dir("e2e");
        dir.write("main.bas", c.source);
        auto r = runFrontEnd(dir, "main.bas", c.options);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->exitCode, c.exitCode) << c.what << ": " << r->output;
        auto results = plat::splitLines(slurp(dir.file("main.tde")));
        ASSERT_FALSE(results.empty()) << c.what;
        EXPECT_EQ(results[0].rfind(c.firstLine, 0), 0u) << c.what << ": " << results[0];
        results.erase(results.begin());
        std::vector<std::string> expected;
        for (std::string l : c.lines) {
            if (auto at = l.find('@'); at != std::string::npos)
                l.replace(at, 1, dir.file("main.bas"));
            expected.push_back(l);
        }
        EXPECT_EQ(results, expected) << c.what;
        EXPECT_EQ(plat::fileExists(dir.file("main.hex")), c.exitCode == 0) << c.what;
    }
}

TEST_F(FrontEndRun, AnIncludeOverTheReadLimitIsRefused) {
    TempDir dir("e2e");
    dir.write("main.bas", "DEVICE 16F877A\r\nINCLUDE \"huge.inc\"\r\nEND\r\n");
    // A sparse file: it takes no room on disk, and the merge must not read it.
    const std::string huge = dir.write("huge.inc", "SYMBOL X = 1\r\n");
    ASSERT_EQ(truncate(huge.c_str(), off_t(plat::kSourceReadLimit) + 1), 0);
    auto r = runFrontEnd(dir, "main.bas");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 1);
    const auto results = plat::splitLines(slurp(dir.file("main.tde")));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], "\tInclude file " + dir.file("huge.inc") + " is larger than 64 MB!");
}

TEST_F(FrontEndRun, ADisplayThatCannotBeOpenedGivesARunWithoutAWindow) {
    TempDir dir("e2e");
    dir.write("main.bas", kProgram);
    // No --no-window: the platform asked for cannot be loaded, which used to abort the run.
    for (const char* platform : {"xcb", "nosuchplatform"}) {
        plat::removeFile(dir.file("main.tde"));
        auto r = runFrontEnd(dir, "main.bas", {},
                             {std::string("QT_QPA_PLATFORM=") + platform, "DISPLAY=:97"});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->exitCode, 0) << platform << ": " << r->output;
        EXPECT_NE(r->output.find("tvplus: "), std::string::npos) << r->output;
        const auto results = plat::splitLines(slurp(dir.file("main.tde")));
        ASSERT_FALSE(results.empty()) << platform;
        EXPECT_EQ(results[0].rfind("16F877A,", 0), 0u) << results[0];
    }
}
