/*
 * Runs the peer program and cat as child processes. The tests check that arguments arrive byte for
 * byte with no shell in between, that exit codes and combined output come back, that a timed-out
 * run gives no result, that a kill shows as a signal, and that writes to an ended child's input
 * fail.
 */
#include "PeerHelpers.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Process, HostileArgumentsArriveUnchanged) {
    testing_support::TempDir t;
    // The shell characters would create a file named pwned only if a shell interpreted them, which
    // the last check rules out; the final empty argument must still arrive as its own entry.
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
    // Indexes 0 and 1 hold the peer's command and output file, so the expected text starts at 2.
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
    // The 200 ms limit ends long before the 5000 ms sleep, so no result comes back.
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

TEST(Process, InputChannelCarriesLinesAndSurvivesTheChildsEnd) {
    Process p;
    SpawnOptions o;
    o.captureOutput = true;
    o.pipeInput = true;
    ASSERT_TRUE(p.start("cat", {}, o));
    ASSERT_TRUE(p.writeInput("first line\nsecond", 5000));
    ASSERT_TRUE(p.writeInput(" half\n", 5000));
    std::string out;
    char buf[256];
    // 23 is the length of the expected text; the loop keeps reading until all of it has arrived,
    // however the pipe splits it.
    while (out.size() < 23) {
        long n = p.readOutput(buf, sizeof buf, 10000);
        ASSERT_GT(n, 0);
        out.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(out, "first line\nsecond half\n");
    // The end of the input ends cat; writing afterwards fails instead of raising SIGPIPE.
    p.closeInput();
    ASSERT_TRUE(p.waitFor(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(p.writeInput("late\n", 100));

    Process q;
    ASSERT_TRUE(q.start("cat", {}, o));
    ASSERT_TRUE(q.kill());
    ASSERT_TRUE(q.waitFor(10000));
    EXPECT_FALSE(q.writeInput("to nobody\n", 100));
}
