// Starts of the real program that must not go on, and must say why.

#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(StartUp, ARefusedRuntimeFolderIsReportedAndEndsWithAFailure) {
    testing_support::TempDir t;
    const std::string run = t.path() + "/run";
    ASSERT_TRUE(plat::createDirs(run + "/torvex", 0755)); // open to other users
    plat::SpawnOptions o;
    o.captureOutput = true;
    o.environment = {"XDG_RUNTIME_DIR=" + run};
    auto r = plat::runProgram(testing_support::binDir() + "/TorvexIDE", {}, 60000, o);
    ASSERT_TRUE(r);
    EXPECT_NE(r->exitCode, 0);
    EXPECT_NE(r->output.find("Torvex IDE cannot start: the runtime folder " + run +
                             "/torvex is open to other users"),
              std::string::npos)
        << r->output;
}

TEST(StartUp, ASettingsFileThatIsAFifoNeitherHangsTheStartNorIsReplaced) {
    testing_support::TempDir t;
    const std::string config = t.path() + "/config";
    ASSERT_TRUE(plat::createDirs(config + "/HalvernUK", 0700));
    const std::string fifo = config + "/HalvernUK/TorvexIDE.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    plat::Process ide;
    plat::SpawnOptions o;
    o.captureOutput = true;
    o.environment = {"XDG_CONFIG_HOME=" + config};
    ASSERT_TRUE(ide.start(testing_support::binDir() + "/TorvexIDE", {}, o));
    // Its window comes up (reading the FIFO used to block before any window existed).
    bool shown = false;
    for (int i = 0; i < 600 && !shown; ++i) {
        shown = !plat::WindowsOfProcess(ide.pid()).empty();
        if (!shown)
            ide.waitFor(100);
    }
    ASSERT_TRUE(shown);
    const uint32_t close = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
    for (auto w : plat::WindowsOfProcess(ide.pid()))
        plat::PostMessage(w, close, 0, 0);
    // What it says, until it ends (bounded, so a window that never closes fails the test).
    std::string said;
    char buf[4096];
    for (int waited = 0; waited < 120; ++waited) {
        long n = ide.readOutput(buf, sizeof buf, 1000);
        if (n == 0)
            break;
        if (n > 0)
            said.append(buf, size_t(n));
    }
    ASSERT_TRUE(ide.waitFor(60000));
    EXPECT_EQ(ide.exitCode(), 0);
    EXPECT_NE(
        said.find("Torvex IDE: the settings cannot be read (" + fifo + " is not a regular file)"),
        std::string::npos)
        << said;
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
