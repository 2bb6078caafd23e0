#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/cProgramArguments.h"
#include "shell/cSingleInstance.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

std::string runCheck(const std::vector<std::string>& args) {
    auto r = plat::runProgram(SHELL_PEER, args, 20000);
    return r ? plat::trim(r->output) : "failed";
}

/// Handles the messages that arrive for the endpoint during the given time.
std::vector<plat::Message> collect(plat::MessageEndpoint&, std::vector<plat::Message>& got,
                                   size_t want, int timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < want && std::chrono::steady_clock::now() < end)
        plat::PumpMessages(50);
    return got;
}

} // namespace

TEST(SingleInstance, SecondCopyHandsItsFileToTheFirst) {
    TSingleInstance first;
    ASSERT_TRUE(first.Check(""));
    std::vector<plat::Message> got;
    plat::MessageEndpoint window([&](const plat::Message& m) -> int64_t {
        got.push_back(m);
        return 1;
    });
    testing_support::TempDir t;
    std::string file = t.write("blink.bas", "high portb.0\r\n");
    plat::Process second;
    plat::SpawnOptions o;
    o.workingFolder = t.path();
    o.captureOutput = true;
    // A relative name is handed over as a full path.
    ASSERT_TRUE(second.start(SHELL_PEER, {"check", "blink.bas"}, o));
    EXPECT_EQ(plat::trim(second.readAllOutput()), "second");
    second.waitFor(10000);
    collect(window, got, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, first.HandOverMessage());
    EXPECT_EQ(got[0].wParam, 0);
    EXPECT_EQ(got[0].lParam, 0);
    // The block says the same as the message.
    first.Channel().ResetCursor();
    EXPECT_EQ(first.Channel().ReadByte(), 1);
    EXPECT_EQ(first.Channel().ReadString(), file);
    EXPECT_EQ(first.TakeHandOver(got[0]), file);
    first.Channel().ResetCursor();
    EXPECT_EQ(first.Channel().ReadByte(), 0); // Pending is reset
}

TEST(SingleInstance, TwoSecondCopiesTogetherLoseNoFile) {
    TSingleInstance first;
    ASSERT_TRUE(first.Check(""));
    std::vector<plat::Message> got;
    plat::MessageEndpoint window([&](const plat::Message& m) -> int64_t {
        got.push_back(m);
        return 1;
    });
    // Both write the block before the first copy reads anything.
    EXPECT_EQ(runCheck({"check", "/projects/a.bas"}), "second");
    EXPECT_EQ(runCheck({"check", "/projects/b.bas"}), "second");
    collect(window, got, 2);
    ASSERT_EQ(got.size(), 2u);
    std::vector<std::string> files;
    for (auto& m : got)
        if (auto f = first.TakeHandOver(m))
            files.push_back(*f);
    EXPECT_EQ(files, (std::vector<std::string>{"/projects/a.bas", "/projects/b.bas"}));
}

TEST(SingleInstance, SecondCopyWithoutArgumentOnlyBringsTheFirstForward) {
    TSingleInstance first;
    ASSERT_TRUE(first.Check(""));
    std::vector<plat::Message> got;
    plat::MessageEndpoint window([&](const plat::Message& m) -> int64_t {
        got.push_back(m);
        return 1;
    });
    EXPECT_EQ(runCheck({"check"}), "second");
    collect(window, got, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(first.TakeHandOver(got[0]), std::string()); // come forward, open nothing
    EXPECT_EQ(first.TakeHandOver(got[0]), std::nullopt);  // nothing pending any more
}

TEST(SingleInstance, HandOverReadsAtMostTheBlock) {
    TSingleInstance first;
    ASSERT_TRUE(first.Check(""));
    std::string longName = "/" + std::string(700, 'x') + ".bas";
    EXPECT_EQ(runCheck({"check", longName}), "second");
    first.Channel().ResetCursor();
    EXPECT_EQ(first.Channel().ReadByte(), 1);
    std::string inBlock = first.Channel().ReadString();
    EXPECT_EQ(inBlock.size(), 510u); // cut so that it and its terminator fit
    // A block full of bytes without any terminator is read up to its end, never beyond.
    first.Channel().ResetCursor();
    for (int i = 0; i < kHandOverBlockSize; ++i)
        first.Channel().WriteByte('z');
    plat::Message m;
    auto f = first.TakeHandOver(m);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 511u);
}

TEST(SingleInstance, ACrashedFirstCopyLeavesNoLockBehind) {
    plat::Process firstCopy;
    plat::SpawnOptions o;
    o.captureOutput = true;
    ASSERT_TRUE(firstCopy.start(SHELL_PEER, {"check", "", "60000"}, o));
    char buf[16] = {};
    ASSERT_GT(firstCopy.readOutput(buf, sizeof buf - 1, 10000), 0);
    EXPECT_EQ(std::string(buf), "first\n");
    EXPECT_EQ(runCheck({"check"}), "second");
    firstCopy.kill();
    firstCopy.waitFor(10000);
    EXPECT_EQ(runCheck({"check"}), "first");
}

TEST(SingleInstance, AHandOverBlockCutShortIsTakenAsEmpty) {
    TSingleInstance first;
    ASSERT_TRUE(first.Check(""));
    EXPECT_EQ(runCheck({"check", "/projects/a.bas"}), "second");
    // Another process of the same user cuts the block to nothing before the message is read.
    int fd = shm_open(first.Channel().ObjectName().c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    close(fd);
    plat::Message m; // a message without the name in it: only the block could tell
    m.msg = first.HandOverMessage();
    EXPECT_EQ(first.TakeHandOver(m), std::nullopt);
}

TEST(SingleInstance, AnUnsafeRuntimeFolderStopsTheStartWithAReason) {
    testing_support::TempDir t;
    const std::string run = t.path() + "/run";
    ASSERT_TRUE(plat::createDirs(run + "/torvex", 0755)); // open to others
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    TSingleInstance si;
    const bool first = si.Check("/projects/a.bas");
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(si.RunApplication());
    EXPECT_NE(si.StartError().find("is open to other users"), std::string::npos) << si.StartError();
}

TEST(ProgramArguments, TheToolkitsOwnOptionsAreNoFileNames) {
    struct Case {
        std::vector<const char*> argv; ///< after the program name
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"blink.bas"}, {"blink.bas"}},
        {{"-style", "fusion", "blink.bas"}, {"blink.bas"}},
        {{"--style", "fusion", "blink.bas", "other.bas"}, {"blink.bas", "other.bas"}},
        {{"-style=fusion", "-platform", "offscreen", "blink.bas"}, {"blink.bas"}},
        {{"-reverse", "--widgetcount", "-qmljsdebugger=port:1234", "a.bas"}, {"a.bas"}},
        {{"-platformtheme", "kde", "-stylesheet", "look.qss", "-session", "x"}, {}},
        {{"blink.bas", "-geometry", "800x600"}, {"blink.bas"}},
        // What the toolkit does not take stays, in order: the first one is the file to open.
        {{"-unknown", "blink.bas", "-", "--"}, {"-unknown", "blink.bas", "-", "--"}},
        {{"./-style", "fusion"}, {"./-style", "fusion"}},
        // A valued option at the end has nothing to take.
        {{"blink.bas", "-style"}, {"blink.bas"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"TorvexIDE"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        SCOPED_TRACE(testing::PrintToString(c.kept));
        EXPECT_EQ(ProgramArguments(int(argv.size()), argv.data()), c.kept);
    }
}
