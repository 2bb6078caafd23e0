#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"

#include <algorithm>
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

/// Reads the saver's output until `lines` saves have finished; false on a time-out.
bool waitForSaves(plat::Process& saver, int lines) {
    int seen = 0;
    char buf[256];
    while (seen < lines) {
        long n = saver.readOutput(buf, sizeof buf, 20000);
        if (n <= 0)
            return false;
        seen += int(std::count(buf, buf + n, '\n'));
    }
    return true;
}

TEST(PageSave, AKilledSaveLeavesTheWholeOldOrTheWholeNewText) {
    TempDir t;
    const std::string texts[2] = {bigText('a'), bigText('b')};
    const std::string file = t.write("big.bas", texts[1]);
    plat::SpawnOptions opt;
    opt.captureOutput = true;

    // How long one save takes here, so the kills can land anywhere inside one.
    auto start = std::chrono::steady_clock::now();
    {
        plat::Process saver;
        ASSERT_TRUE(saver.start(PAGE_SAVE_PEER, {file}, opt));
        ASSERT_TRUE(waitForSaves(saver, 4));
        saver.kill();
        saver.waitFor(10000);
    }
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start) /
                         4;

    std::mt19937 rng(12345);
    std::uniform_int_distribution<long> delayUs(0, std::max<long>(1000, 2 * perSave.count()));
    std::uniform_int_distribution<int> savesFirst(1, 3);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 40; ++round) {
        plat::Process saver;
        ASSERT_TRUE(saver.start(PAGE_SAVE_PEER, {file}, opt));
        const int done = savesFirst(rng);
        ASSERT_TRUE(waitForSaves(saver, done));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        saver.kill();
        saver.waitFor(10000);
        // The last finished save wrote texts[(done - 1) % 2]; a later one may have finished too.
        const std::string now = slurp(file);
        ASSERT_TRUE(now == texts[0] || now == texts[1])
            << "round " << round << ": " << now.size() << " bytes";
        (now == texts[0] ? sawA : sawB)++;
    }
    // Both texts turned up, so the kills did land in different phases of the saves.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}
