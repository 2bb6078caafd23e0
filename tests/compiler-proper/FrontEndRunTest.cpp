// The whole chain an F9 starts: bin/tvplus merges the sample, runs bin/Includes/TvPrc on it and
// then bin/app, which leaves the HEX file beside the source.

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "FileUtil.h"
#include "Process.h"
#include "TextUtil.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::binDir;
using testing_support::slurp;

namespace {

std::optional<plat::RunResult> runFrontEnd(const TempDir& dir, const std::string& source) {
    plat::SpawnOptions o;
    o.workingFolder = dir.path();
    return plat::runProgram(binDir() + "/tvplus", {"--no-window", dir.file(source)}, 120000, o);
}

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
}
