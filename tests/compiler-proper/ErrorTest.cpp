// Programs with mistakes: each message lands in the results file at the user's file and line,
// in the form the environment reads, and no HEX file is left behind. The exit status stays 0,
// because the front end replaces the results file of a compiler that fails.
// Cases are folders under tests/data/compiler-proper/errors with main.bas and expected.tde
// (%DIR% stands for the folder the case is built in).

#include "CompilerHarness.h"

#include "TestSupport.h"

#include "platform/FileUtil.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "platform/VersionInfo.h"

#include <gtest/gtest.h>

using namespace harness;
using testing_support::TempDir;
using testing_support::slurp;
using testing_support::testDataDir;

namespace {

std::string copyCase(const std::string& name, const TempDir& dir) {
    std::string from = testDataDir() + "/compiler-proper/errors/" + name;
    for (const auto& e : plat::listDir(from))
        if (!e.isDir && e.name != "expected.tde")
            dir.write(e.name, slurp(from + "/" + e.name));
    return plat::joinLinesCRLF(plat::splitLines(slurp(from + "/expected.tde")));
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

class ErrorCase : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ErrorCase, ResultsNameFileAndLine) {
    if (!picToolsAvailable())
        GTEST_SKIP() << "gpasm and gpsim are needed";
    TempDir dir("err");
    std::string expected = replaceAll(copyCase(GetParam(), dir), "%DIR%", dir.path());
    // A HEX file of an earlier build must go, so nothing stale can be programmed.
    dir.write("main.hex", ":00000001FF\r\n");
    TBuild b = build(dir.path(), "main.bas");
    ASSERT_EQ(b.tvprc.exitCode, 0) << b.tvprc.output;
    EXPECT_EQ(b.app.exitCode, 0);
    EXPECT_EQ(b.results(), expected);
    EXPECT_FALSE(plat::fileExists(dir.file("main.hex")));
}

INSTANTIATE_TEST_SUITE_P(Golden, ErrorCase,
                         ::testing::Values("undefined_label", "type_mismatch",
                                           "unsupported_in_include", "syntax", "unknown_device",
                                           "not_midrange", "missing_include", "inline_asm",
                                           "bad_config", "too_large"));

TEST(CompilerRun, MissingAssemblerIsAClearMessage) {
    TempDir dir("noasm");
    dir.write("main.bas", "DEVICE 16F877A\nHIGH PORTB.0\n");
    dir.write("main.hex", ":00000001FF\r\n");
    TBuild b = build(dir.path(), "main.bas", "", {"PATH=" + dir.path() + "/nowhere"});
    EXPECT_EQ(b.app.exitCode, 0);
    auto lines = plat::splitLines(b.results());
    ASSERT_EQ(lines.size(), 2u) << b.results();
    EXPECT_EQ(lines[0], "ERROR");
    EXPECT_NE(lines[1].find("gpasm"), std::string::npos);
    EXPECT_NE(lines[1].find("gputils"), std::string::npos);
    EXPECT_FALSE(plat::fileExists(dir.file("main.hex")));
}

TEST(CompilerRun, CommandLineAndMissingMergedFile) {
    TempDir dir("cmd");
    plat::SpawnOptions o;
    auto noArgs = plat::runProgram(testing_support::binDir() + "/app", {}, 20000, o);
    ASSERT_TRUE(noArgs);
    EXPECT_EQ(noArgs->exitCode, 2);
    auto missing = plat::runProgram(testing_support::binDir() + "/app",
                                    {"\"" + dir.file("gone.bin") + "\"", "-I", dir.path(),
                                     "-P16F84"},
                                    20000, o);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->exitCode, 0);
    std::string results = slurp(dir.file("gone.tde"));
    EXPECT_EQ(plat::splitLines(results).at(0), "ERROR");
    EXPECT_NE(results.find("cannot be read"), std::string::npos);
}

TEST(CompilerRun, VersionRecords) {
    for (const char* prog : {"/app", "/Includes/TvPrc"}) {
        auto rec = plat::readProgramVersion(testing_support::binDir() + prog);
        ASSERT_TRUE(rec) << prog;
        EXPECT_FALSE(rec->productName.empty());
        EXPECT_FALSE(rec->legalCopyright.empty());
    }
}
