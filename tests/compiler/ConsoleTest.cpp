// TConsole: the wait loop with its idle pace, exit codes, the output log and cancelling.

#include "CompilerTestSupport.h"
#include "TestSupport.h"
#include "compiler/WinConsole.h"
#include "platform/FileUtil.h"
#include "platform/ProcessGroup.h"

#include <gtest/gtest.h>
#include <poll.h>

using compiler_test::makeCompilerFolder;
using compiler_test::setScript;
using testing_support::TempDir;

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeCompilerFolder(t.file("C"), "");
        source = t.write("src/a.bas", "x\r\n");
    }
    TempDir t;
    std::string folder, source;
    TConsole console;
};

// The idle handler is called with the console itself and only while the child runs. A run ended by
// "exit 3" returns 3 before the fifth step, so the count stays zero. A 1.2 s sleep gives at least
// two calls.
TEST_F(Console, IdleRunsEveryFiveStepsWhileTheChildRuns) {
    int idles = 0;
    console.OnIdle = [&](TConsole& c) {
        EXPECT_EQ(&c, &console);
        EXPECT_TRUE(c.Running());
        ++idles;
    };
    setScript(folder, "exit 3\n");
    EXPECT_EQ(console.Execute(folder, "tvplus", source), 3u);
    EXPECT_EQ(idles, 0); // a short run never reaches the fifth step
    EXPECT_FALSE(console.Running());

    setScript(folder, "sleep 1200\n");
    EXPECT_EQ(console.Execute(folder, "tvplus", source), 0u);
    // Steps of 100 ms: a run of 1.2 s passes the fifth and the tenth step at least.
    EXPECT_GE(idles, 2);
}

TEST_F(Console, WithoutIdleHandlerItSimplyWaits) {
    setScript(folder, "sleep 300\nexit 7\n");
    EXPECT_EQ(console.Execute(folder, "tvplus", source), 7u);
    EXPECT_TRUE(console.LastRun().Started);
    EXPECT_FALSE(console.LastRun().Cancelled);
}

TEST_F(Console, OutputIsKeptAsALog) {
    setScript(folder, "print first\nprint second\n");
    console.Execute(folder, "tvplus", source);
    EXPECT_EQ(console.LastRun().Output, "first\nsecond\n");
}

// A program that cannot start gives 0xFFFFFFFF as the exit code, with Started false and an error
// text set.
TEST_F(Console, ProgramThatCannotStart) {
    EXPECT_EQ(console.Execute(folder, "missing", source), 0xFFFFFFFFu);
    EXPECT_FALSE(console.LastRun().Started);
    EXPECT_FALSE(console.LastRun().Error.empty());
}

// A cancel from the idle handler stops the hanging child by a signal. The next run resets
// Cancelled and returns the child's real exit code.
TEST_F(Console, CancelStopsTheChildAndIsForgottenByTheNextRun) {
    setScript(folder, "hang\n");
    console.OnIdle = [](TConsole& c) { c.Cancel(); };
    console.Execute(folder, "tvplus", source);
    EXPECT_TRUE(console.LastRun().Cancelled);
    EXPECT_TRUE(console.LastRun().Signalled);

    console.OnIdle = nullptr;
    setScript(folder, "exit 0\n");
    EXPECT_EQ(console.Execute(folder, "tvplus", source), 0u);
    EXPECT_FALSE(console.LastRun().Cancelled);
}

// A relative path is made absolute from the current folder, and "sub/.." is removed from it.
TEST(ConsoleArguments, SourceIsAlwaysAFullPath) {
    EXPECT_EQ(TConsole::Arguments("/w/blink.bas"), std::vector<std::string>{"/w/blink.bas"});
    EXPECT_EQ(TConsole::Arguments("sub/../blink.bas"),
              std::vector<std::string>{plat::currentFolder() + "/blink.bas"});
}

// 0 and -1 are never signalled, since for kill() they mean the caller's own group and every
// process it may signal. 1 is refused as well.
TEST(ProcessGroup, NeverSignalsOurOwnGroupOrEveryProcess) {
    EXPECT_FALSE(plat::signalProcessGroup(0, false));
    EXPECT_FALSE(plat::signalProcessGroup(1, false));
    EXPECT_FALSE(plat::signalProcessGroup(-1, true));
}

// Start returns at once and refuses a second run while one is going. The loop waits on the output
// and exit descriptors, up to 600 rounds of 100 ms. Once Poll reports the end, both descriptors
// read -1, and the log holds the lines printed before and after the sleep.
TEST_F(Console, StartReturnsAtOnceAndAnEventLoopSeesTheEnd) {
    setScript(folder, "print early\nsleep 300\nprint late\nexit 5\n");
    ASSERT_TRUE(console.Start(folder, "tvplus", source));
    EXPECT_TRUE(console.Running());
    EXPECT_FALSE(console.Poll());
    EXPECT_FALSE(console.Start(folder, "tvplus", source)); // one run at a time
    // A loop of our own, as the window's event loop watches the two descriptors.
    for (int i = 0; i < 600 && !console.Poll(); ++i) {
        pollfd fds[2];
        nfds_t n = 0;
        if (console.OutputFd() >= 0)
            fds[n++] = {console.OutputFd(), POLLIN, 0};
        if (console.ExitFd() >= 0)
            fds[n++] = {console.ExitFd(), POLLIN, 0};
        if (poll(fds, n, 100) > 0)
            console.ReadOutput();
    }
    EXPECT_FALSE(console.Running());
    EXPECT_EQ(console.LastRun().ExitCode, 5);
    EXPECT_EQ(console.LastRun().Output, "early\nlate\n");
    EXPECT_EQ(console.OutputFd(), -1);
    EXPECT_EQ(console.ExitFd(), -1);
}

// Wait returns after a cancel even though the script hangs. A second Cancel with nothing running
// changes nothing.
TEST_F(Console, ACancelledRunEndsWithoutWaitingForTheChild) {
    setScript(folder, "hang\n");
    ASSERT_TRUE(console.Start(folder, "tvplus", source));
    console.Cancel();
    EXPECT_TRUE(console.CancelRequested());
    console.Wait();
    EXPECT_TRUE(console.LastRun().Cancelled);
    EXPECT_TRUE(console.LastRun().Signalled);
    console.Cancel(); // nothing runs: nothing happens
    EXPECT_FALSE(console.Running());
}
