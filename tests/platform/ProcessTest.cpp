#include "PeerHelpers.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Process, HostileArgumentsArriveUnchanged) {
    testing_support::TempDir t;
    std::vector<std::string> args = {"args", t.file("out"), "plain", "with blanks",
                                     "\"quoted\"", "semi;colon", "$(touch pwned)", "line\nbreak",
                                     "`back`", "*", ""};
    Process p;
    SpawnOptions o;
    o.workingFolder = t.path();
    ASSERT_TRUE(p.start(PEER_PROGRAM, args, o));
    ASSERT_TRUE(p.waitFor(10000));
    EXPECT_EQ(p.exitCode(), 0);
    std::string out = testing_support::slurp(t.file("out"));
    std::string expected = t.path() + "\n";
    for (size_t i = 2; i < args.size(); ++i)
        expected += args[i] + '\0';
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(fileExists(t.file("pwned")));
}

TEST(Process, ExitCodesOutputAndKilling) {
    auto r = runProgram(PEER_PROGRAM, {"exit", "7"}, 10000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 7);
    r = runProgram(PEER_PROGRAM, {"echo", "hello"}, 10000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->output, "hello\n"); // standard output and error in one pipe
    EXPECT_EQ(runProgram(PEER_PROGRAM, {"sleep", "5000"}, 200), std::nullopt);

    Process p;
    ASSERT_TRUE(p.start(PEER_PROGRAM, {"sleep", "10000"}));
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(p.waitFor(50));
    EXPECT_TRUE(p.kill());
    EXPECT_TRUE(p.waitFor(5000));
    EXPECT_TRUE(p.killedBySignal());
}

TEST(Process, MissingProgramIsAnError) {
    Process p;
    std::string err;
    EXPECT_FALSE(p.start("/nonexistent/tvplus", {}, {}, &err));
    EXPECT_NE(err.find("/nonexistent/tvplus"), std::string::npos);
    EXPECT_FALSE(p.started());
}
