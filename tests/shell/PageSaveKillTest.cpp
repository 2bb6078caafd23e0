#include "FileUtil.h"
#include "Process.h"
#include "TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using testing_support::slurp;
using testing_support::TempDir;

namespace {
std::string bigText(char fill) {
    std::string line(78, fill);
    std::string text;
    for (int i = 0; i < 50000; ++i)
        text += line + "\r\n";
    return text;
}
} // namespace

TEST(PageSave, AKilledSaveLeavesTheWholeOldOrTheWholeNewText) {
    TempDir t;
    const std::string a = bigText('a');
    const std::string b = bigText('b');
    const std::string file = t.write("big.bas", a);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 60000);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 40; ++round) {
        plat::Process saver;
        plat::SpawnOptions opt;
        opt.captureOutput = true;
        ASSERT_TRUE(saver.start(PAGE_SAVE_PEER, {file}, opt));
        char buf[16];
        ASSERT_GT(saver.readOutput(buf, sizeof buf, 20000), 0); // the first save is done
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        saver.kill();
        saver.waitFor(10000);
        std::string now = slurp(file);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
        (now == a ? sawA : sawB)++;
    }
    // Both texts turned up, so the kills did land in different phases of the saves.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}
