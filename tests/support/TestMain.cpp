// Every test process starts in a private world: its own HOME, XDG folders, temporary folder and
// runtime folder, so tests never see the user's settings or each other's named objects, and
// windows use the offscreen platform unless a display is asked for.

#include "platform/FileUtil.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string root = plat::makeTempDir("torvex-test-");
    if (root.empty()) {
        fprintf(stderr, "cannot create a private test folder\n");
        return 2;
    }
    std::string dirs[] = {"/home", "/home/Documents", "/config", "/data", "/tmp", "/run"};
    for (auto& d : dirs)
        plat::createDirs(root + d, 0700);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("TORVEX_COMPILER_CONF");
    if (!std::getenv("TORVEX_TEST_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int rc = RUN_ALL_TESTS();
    if (!std::getenv("TORVEX_KEEP_TEST_HOME"))
        plat::removeTree(root);
    return rc;
}
