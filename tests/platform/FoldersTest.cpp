/*
 * Checks how the folder functions derive their paths: user data, documents and temp folders from
 * HOME, XDG_DATA_HOME, XDG_DOCUMENTS_DIR and TMPDIR; program and shared data folders from an app
 * folder override; and a runtime folder that is accepted only when private to the current user.
 * The environment and the override are process-wide state. Each environment case sets all four
 * variables, and each test that sets the override puts it back to "" before it ends. The root-only
 * tests fork a child or chown the folder, and restore ownership afterwards.
 */
#include "platform/Folders.h"
#include "TestSupport.h"
#include "TorvexInstallLayout.h"
#include "platform/FileUtil.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TempDir;

namespace {

// One environment and the three folders expected from it; the plug-in, database, library and user
// folders are checked as fixed suffixes of these.
struct EnvCase {
    const char* home;
    const char* dataHome;  // nullptr: unset
    const char* documents; // nullptr: unset
    const char* tmp;       // nullptr: unset
    std::string userData, documentsFolder, temp;
};

// A null value unsets the variable rather than setting it empty, so a case can reach the fallback
// path.
void setOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

TEST(Folders, FolderFunctionsFollowTheEnvironment) {
    std::string longHome = "/h/" + std::string(300, 'x');
    // Traced: "/data/" gives "/data/TVX", so trailing slashes go; a relative XDG_DATA_HOME falls
    // back to HOME/.local/share; documents "/home/u/Docs/Mine" gives "/home/u/Docs/TVX"; TMPDIR
    // "/var/tmp/" gives "/var/tmp", and unset TMPDIR gives "/tmp".
    EnvCase cases[] = {
        {"/home/u", nullptr, nullptr, nullptr, "/home/u/.local/share/TVX", "/home/u/TVX", "/tmp"},
        {"/home/u/", "/data/", "/home/u/Docs/Mine", "/var/tmp/", "/data/TVX", "/home/u/Docs/TVX",
         "/var/tmp"},
        {"/home/u", "relative/ignored", nullptr, "/t", "/home/u/.local/share/TVX", "/home/u/TVX",
         "/t"},
        // Values longer than 260 characters are used whole.
        {longHome.c_str(), nullptr, nullptr, nullptr, longHome + "/.local/share/TVX",
         longHome + "/TVX", "/tmp"},
    };
    // Every case sets or unsets all four variables, so nothing carries over from the case before.
    for (const auto& c : cases) {
        setOrUnset("HOME", c.home);
        setOrUnset("XDG_DATA_HOME", c.dataHome);
        setOrUnset("XDG_DOCUMENTS_DIR", c.documents);
        setOrUnset("TMPDIR", c.tmp);
        EXPECT_EQ(GetUserDataFolder(), c.userData);
        EXPECT_EQ(GetUserPluginFolder(), c.userData + "/Plugin");
        EXPECT_EQ(GetDatabaseFolder(), c.userData + "/Database");
        EXPECT_EQ(GetUserDocumentsFolder(), c.documentsFolder);
        EXPECT_EQ(GetUserLibraryFolder(), c.documentsFolder + "/Library");
        EXPECT_EQ(GetUserFolder(), c.documentsFolder + "/User");
        EXPECT_EQ(GetTempFolder(), c.temp);
    }
}

// The real app folder exists and has no trailing slash; "/opt/torvex/" as an override comes back
// trimmed as "/opt/torvex".
TEST(Folders, ProgramFoldersAndSharedData) {
    std::string app = GetAppFolder();
    EXPECT_TRUE(plat::dirExists(app));
    EXPECT_NE(app.back(), '/');
    EXPECT_EQ(GetPluginFolder(), app + "/Plugin");
    plat::setAppFolderOverride("/opt/torvex/");
    EXPECT_EQ(GetAppFolder(), "/opt/torvex");
    // Neither a build tree nor an installed tree: the system's installation.
    EXPECT_EQ(GetSharedDataFolder(), "/usr/share/torvex");
    EXPECT_EQ(plat::installedDataFolder(), "");
    EXPECT_EQ(plat::programDataFolder(), "/opt/torvex");
    // The override is global and is cleared here so it cannot leak into later tests.
    plat::setAppFolderOverride("");
}

// A build tree is recognised by share/TVX inside the app folder; an installed tree by a data
// folder at TORVEX_DATA_FROM_PROGRAM_FOLDER relative to it, and only once that folder exists.
TEST(Folders, BuildTreeAndInstalledTreeLayouts) {
    TempDir t;
    // A build tree: the programs and their share/TVX in one folder.
    const std::string build = t.file("build/bin");
    plat::createDirs(build + "/share/TVX/samples");
    plat::setAppFolderOverride(build);
    EXPECT_EQ(GetSharedDataFolder(), build + "/share/TVX");
    EXPECT_EQ(plat::installedDataFolder(), "");
    EXPECT_EQ(plat::programDataFolder(), build);

    // An installed tree: the data folder lies where the install put it, relative to the
    // program folder, wherever the tree was moved.
    const std::string programs = t.file("prefix/lib/torvex");
    // The data folder is a relative path joined to the program folder, so it may hold ".." parts.
    const std::string data = t.file("prefix/lib/torvex") + "/" + TORVEX_DATA_FROM_PROGRAM_FOLDER;
    plat::createDirs(programs);
    plat::setAppFolderOverride(programs);
    EXPECT_EQ(plat::installedDataFolder(), "") << "no data folder yet";
    plat::createDirs(data);
    char resolved[PATH_MAX];
    // installedDataFolder reports the canonical path, so the expectation is canonicalised the same
    // way.
    ASSERT_NE(realpath(data.c_str(), resolved), nullptr);
    EXPECT_EQ(plat::installedDataFolder(), resolved);
    EXPECT_EQ(GetSharedDataFolder(), resolved);
    EXPECT_EQ(plat::programDataFolder(), resolved);
    EXPECT_EQ(GetPluginFolder(), programs + "/Plugin"); // plug-in programs stay with the programs
    plat::setAppFolderOverride("");
}

// The folder must have mode 0700; widening it to 0755 makes the next call return "" with an error,
// and 0700 is restored so later tests can use it.
TEST(Folders, RuntimeFolderIsPrivate) {
    std::string err;
    std::string dir = plat::runtimeFolder(&err);
    ASSERT_FALSE(dir.empty()) << err;
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(plat::runtimeFolder(&err), "");
    EXPECT_NE(err.find("open to other users"), std::string::npos);
    chmod(dir.c_str(), 0700);
}

// Exit codes from the child: 77 means no private mount namespace (skip), 3 planting failed, 4
// runtimeFolder failed, 5 it returned the wrong folder, owner or mode.
TEST(Folders, WithoutARuntimeDirAnotherUserCannotTakeTheFolderFirst) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: a private /tmp and a folder owned by another user";
    // In a child with a private /tmp, as on a shared machine where another user has made the
    // predictable name first.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // MS_REC | MS_PRIVATE keeps the new tmpfs on /tmp from propagating out of the child's
        // namespace, so the real /tmp is untouched.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            _exit(77);
        // The predictable name, taken first and owned by uid 65534.
        const std::string planted = "/tmp/torvex-" + std::to_string(getuid());
        if (mkdir(planted.c_str(), 0700) != 0 || chown(planted.c_str(), 65534, 65534) != 0)
            _exit(3);
        mkdir("/tmp/home", 0700);
        setenv("HOME", "/tmp/home", 1);
        // With neither variable set, the runtime folder falls back to a location the planted /tmp
        // name can block.
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        std::string err;
        const std::string dir = plat::runtimeFolder(&err);
        if (dir.empty()) {
            fprintf(stderr, "%s\n", err.c_str());
            _exit(4);
        }
        struct stat st {};
        // The accepted fallback lies under HOME/.cache/torvex/, owned by this user with mode 0700.
        if (dir.rfind("/tmp/home/.cache/torvex/", 0) != 0 || stat(dir.c_str(), &st) != 0 ||
            st.st_uid != getuid() || (st.st_mode & 0777) != 0700) {
            fprintf(stderr, "runtime folder %s\n", dir.c_str());
            _exit(5);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Giving the folder to uid 65534 must make runtimeFolder refuse it; ownership is given back after
// the check.
TEST(Folders, RuntimeFolderOfAnotherOwnerIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    std::string err;
    std::string dir = plat::runtimeFolder(&err);
    ASSERT_FALSE(dir.empty()) << err;
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    EXPECT_EQ(plat::runtimeFolder(&err), "");
    EXPECT_NE(err.find("belongs to another user"), std::string::npos) << err;
    ASSERT_EQ(chown(dir.c_str(), getuid(), getgid()), 0);
}
