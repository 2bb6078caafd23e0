// The preprocessor program on merged files: golden input and output files, the messages it
// prints, and its exit status.

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

using testing_support::TempDir;
using testing_support::slurp;
using testing_support::testDataDir;

namespace {

struct TCase {
    const char* name;
    int exitCode;
};

class TvPrcGolden : public ::testing::TestWithParam<TCase> {};

} // namespace

TEST_P(TvPrcGolden, RewritesTheMergedFile) {
    const TCase& c = GetParam();
    std::string folder = testDataDir() + "/compiler-proper/tvprc/" + c.name;
    TempDir dir("tvprc");
    std::string input = slurp(folder + "/input.bin");
    std::string bin = dir.write("main.bin", input);
    harness::TRun run = harness::runTvPrc(bin);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, slurp(folder + "/expected.out"));
    if (c.exitCode == 0)
        EXPECT_EQ(slurp(bin), slurp(folder + "/expected.bin"));
    else
        EXPECT_EQ(slurp(bin), input); // a failed run leaves the file as it was
}

INSTANTIATE_TEST_SUITE_P(Golden, TvPrcGolden,
                         ::testing::Values(TCase{"directives", 0}, TCase{"errors", 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TvPrcRun, CommandLine) {
    TempDir dir("tvprc");
    std::string prc = testing_support::binDir() + "/Includes/TvPrc";
    auto none = plat::runProgram(prc, {}, 20000);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->exitCode, 2);
    // A missing file is reported against the source's first line, so the front end shows it.
    auto missing = plat::runProgram(prc, {"-P16F84", "\"" + dir.file("none.bin") + "\""}, 20000);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->exitCode, 2);
    EXPECT_EQ(missing->output.rfind("error 1,0: ", 0), 0u) << missing->output;
    // The device option may come as one argument or two; the file is processed either way.
    std::string bin = dir.write("x.bin", "[1,0]$DEFINE A 5\r\n[1,1]x = A\r\n");
    auto withDevice = plat::runProgram(prc, {"-P", "16F877A", bin}, 20000);
    ASSERT_TRUE(withDevice);
    EXPECT_EQ(withDevice->exitCode, 0);
    EXPECT_EQ(slurp(bin), "[1,0]\r\n[1,1]x = 5\r\n");
}
