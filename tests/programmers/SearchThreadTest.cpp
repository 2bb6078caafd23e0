// The folder search: the display form of paths, which names match, where this platform
// searches, and searches over a generated tree of thousands of folders with links that loop,
// links into /proc and /sys, an unreadable folder and look-alikes of the program; cancelling
// from inside the search and from another thread.

#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/MountTable.h"
#include "programmers/cSearchThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Runs as an unprivileged user while alive, so that file permissions bind (the tests may run
/// as root). Nothing changes for a test that does not run as root.
struct AsOtherUser {
    bool switched = false;
    AsOtherUser() { switched = geteuid() == 0 && seteuid(65534) == 0; }
    ~AsOtherUser() {
        if (switched && seteuid(0) != 0)
            std::abort();
    }
};

void makeProgram(const std::string& path, unsigned mode = 0755) {
    ASSERT_TRUE(plat::writeFile(path, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

/// A tree that other users may read (the test's own temporary folders are private):
///   tree/dAA/dBB/dCC for AA, BB < 16 and CC < 12 (3,344 folders with their parents), the
///   program "pk2cmd" in the last of them;
///   earlier look-alikes: a "pk2cmd" without execute permission, a folder named "pk2cmd",
///   an executable "PK2CMD" and "pk2cmd.exe";
///   links: d00/d00/up -> .. (a loop), d00/self -> . , d00/proc -> /proc, d00/sys -> /sys,
///   d00/nowhere -> a missing name, d00/loopA <-> d00/loopB (links to each other);
///   d00/locked (no permissions) holding an executable "pk2cmd" too, and "only-locked", which
///   is nowhere else.
/// Made once for all the searches over it: thousands of folders take a while to remove.
struct Tree {
    std::string root;
    std::string tree;
    std::string target;
    int folders = 0;
    Tree() {
        char name[] = "/tmp/torvex-search-XXXXXX";
        if (mkdtemp(name))
            root = name;
        chmod(root.c_str(), 0755);
        tree = root + "/tree";
        plat::createDirs(tree);
        for (int a = 0; a < 16; ++a) {
            for (int b = 0; b < 16; ++b) {
                for (int c = 0; c < 12; ++c) {
                    char sub[64]; // room for any int, so the compiler sees no truncation
                    snprintf(sub, sizeof sub, "/d%02d/d%02d/d%02d", a, b, c);
                    plat::createDirs(tree + sub);
                }
            }
        }
        folders = 16 + 16 * 16 + 16 * 16 * 12;
        target = tree + "/d15/d15/d11";
        makeProgram(target + "/pk2cmd");
        makeProgram(tree + "/d00/d00/d00/pk2cmd", 0644);
        plat::createDirs(tree + "/d00/d01/pk2cmd");
        makeProgram(tree + "/d00/d02/PK2CMD");
        makeProgram(tree + "/d00/d02/pk2cmd.exe");
        symlink("..", (tree + "/d00/d00/up").c_str());
        symlink(".", (tree + "/d00/self").c_str());
        symlink("/proc", (tree + "/d00/proc").c_str());
        symlink("/sys", (tree + "/d00/sys").c_str());
        symlink(tree.c_str(), (tree + "/d00/top").c_str());
        symlink("missing", (tree + "/d00/nowhere").c_str());
        symlink("loopB", (tree + "/d00/loopA").c_str());
        symlink("loopA", (tree + "/d00/loopB").c_str());
        plat::createDirs(tree + "/d00/locked");
        makeProgram(tree + "/d00/locked/pk2cmd");
        makeProgram(tree + "/d00/locked/only-locked");
        chmod((tree + "/d00/locked").c_str(), 0);
    }
    ~Tree() {
        chmod((tree + "/d00/locked").c_str(), 0755);
        plat::removeTree(root);
    }
};

/// The places of this machine, with the tree as the only root.
TSearchPlaces onlyIn(const std::string& folder) {
    TSearchPlaces places = DefaultSearchPlaces();
    places.Roots = {folder};
    return places;
}

/// Waits on a condition set by the searching thread; the limit only catches a hang.
struct Signal {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
    void raise() {
        std::lock_guard<std::mutex> lock(m);
        set = true;
        cv.notify_all();
    }
    // Long: a whole-tree search shares the disk with builds on a loaded machine.
    bool wait(int seconds = 240) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return set; });
    }
};

} // namespace

TEST(SearchThread, ShortenPath) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/tools", "/tools"}, {"/", "/"},           {"", ""},
        {"/a/b", "/.../b"},   {"/a/b/c", "/.../c"}, {"/usr/share/doc/torvex", "/.../torvex"},
        {"a/b/c", "a/.../c"}, {"tools", "tools"},   {"/a/b/", "/.../"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPath(c.path), c.shown) << c.path;
}

TEST(SearchThread, WhichNamesMatch) {
    const struct {
        const char* wanted;
        const char* onDisk;
        bool match;
    } cases[] = {
        {"pk2cmd", "pk2cmd", true},
        {"pk2cmd", "PK2CMD", false},
        {"pk2cmd", "pk2cmd.exe", false},
        {"app", "App", false},
        {"MPLAB.exe", "mplab", true},
        {"MPLAB.exe", "MPLAB.EXE", true},
        {"mplab.exe", "Mplab", true},
        {"mplab.exe", "mplab.ex", false},
        {"mplab.exe", "mplab.exe.sh", false},
        {".exe", "", false},
        {"", "", false},
        {"epicwin.exe", "EPICWin.exe", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchNameMatches(c.wanted, c.onDisk), c.match) << c.wanted << " " << c.onDisk;
}

TEST(SearchThread, PlacesOfThisPlatform) {
    // The mount table of a machine with a separate /home and /boot/efi, a network share, a
    // USB stick on a user-space file system, a squashfs image and the kernel's views.
    const std::string mountinfo = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                                  "23 22 0:21 / /proc rw - proc proc rw\n"
                                  "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
                                  "25 22 0:5 / /dev rw - devtmpfs udev rw\n"
                                  "26 25 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
                                  "27 22 0:24 / /run rw - tmpfs tmpfs rw\n"
                                  "28 22 8:3 / /home rw shared:2 - xfs /dev/sda3 rw\n"
                                  "29 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                                  "30 22 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
                                  "31 22 0:41 / /media/stick\\040one rw - fuseblk /dev/sdb1 rw\n"
                                  "32 22 0:42 / /mnt/remote rw - fuse.sshfs me@host: rw\n"
                                  "33 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
                                  "34 27 8:2 /var/lib/x /run/bound rw - ext4 /dev/sda2 rw\n"
                                  "35 22 0:25 / /tmp rw - tmpfs tmpfs rw\n"
                                  "36 22 0:26 / /mnt/auto rw - autofs systemd-1 rw\n"
                                  "broken line\n";
    const auto mounts = plat::parseMountInfo(mountinfo);
    ASSERT_EQ(mounts.size(), 15u);
    EXPECT_EQ(mounts[9].mountPoint, "/media/stick one");

    const TSearchPlaces p = SearchPlacesFor(mounts, "/opt/torvex/lib", "/home/ann/");
    EXPECT_EQ(p.Roots,
              (std::vector<std::string>{"/opt/torvex/lib", "/home/ann", "/opt", "/usr/local",
                                        "/usr", "/", "/home", "/boot/efi", "/media/stick one"}));
    for (const char* folder :
         {"/proc", "/sys", "/dev", "/run", "/dev/shm", "/mnt/share", "/mnt/remote", "/mnt/auto"})
        EXPECT_NE(std::find(p.ExcludedFolders.begin(), p.ExcludedFolders.end(), folder),
                  p.ExcludedFolders.end())
            << folder;
    for (const char* folder : {"/tmp", "/snap/core/1", "/home", "/"})
        EXPECT_EQ(std::find(p.ExcludedFolders.begin(), p.ExcludedFolders.end(), folder),
                  p.ExcludedFolders.end())
            << folder;
    const auto excludedDevice = [&](unsigned major, unsigned minor) {
        const uint64_t d = plat::parseMountInfo("1 1 " + std::to_string(major) + ":" +
                                                std::to_string(minor) + " / /x rw - ext4 a rw\n")
                               .at(0)
                               .device;
        return std::find(p.ExcludedDevices.begin(), p.ExcludedDevices.end(), d) !=
               p.ExcludedDevices.end();
    };
    EXPECT_TRUE(excludedDevice(0, 21));  // proc
    EXPECT_TRUE(excludedDevice(0, 23));  // /dev/shm
    EXPECT_TRUE(excludedDevice(0, 24));  // /run
    EXPECT_TRUE(excludedDevice(0, 40));  // nfs
    EXPECT_TRUE(excludedDevice(0, 42));  // sshfs
    EXPECT_FALSE(excludedDevice(8, 2));  // the root disk, though bound below /run
    EXPECT_FALSE(excludedDevice(0, 25)); // /tmp
    EXPECT_FALSE(excludedDevice(7, 0));  // an image

    // Without a mount table the likely places remain, and the fixed exclusions.
    const TSearchPlaces bare = SearchPlacesFor({}, "relative/folder", "");
    EXPECT_EQ(bare.Roots, (std::vector<std::string>{"/opt", "/usr/local", "/usr"}));
    EXPECT_EQ(bare.ExcludedFolders, (std::vector<std::string>{"/proc", "/sys", "/dev", "/run"}));
}

namespace {

void findsTheProgramInAGeneratedTree(const Tree& t) {
    AsOtherUser other;
    TSearchThread search(onlyIn(t.tree));
    search.FileName = "pk2cmd";
    std::vector<std::string> progress;
    search.OnProgress = [&](const std::string& folder) { progress.push_back(folder); };
    ASSERT_TRUE(search.Search());
    EXPECT_TRUE(search.Found());
    EXPECT_EQ(search.FoundFolder(), t.target);
    EXPECT_EQ(search.FoundName(), "pk2cmd");
    // Every folder once: the links that lead back are not followed again, /proc and /sys are
    // never entered, the locked folder is entered but gives nothing.
    EXPECT_EQ(progress.front(), ShortenPath(t.tree));
    EXPECT_EQ(progress.back(), "/.../d11");
    const std::set<std::string> shown(progress.begin(), progress.end());
    for (const char* never : {"/.../proc", "/.../sys", "/.../up", "/.../self", "/.../top",
                              "/.../nowhere", "/.../loopA"})
        EXPECT_EQ(shown.count(never), 0u) << never;
    // The tree's folders, the look-alike folder, the locked folder and the root.
    EXPECT_EQ(int(progress.size()), t.folders + 3);
}

void listsOfNamesAndWindowsSpelling(const Tree& t) {
    AsOtherUser other;
    // Any of the names: the first program met wins.
    TSearchThread search(onlyIn(t.tree));
    search.FileName = "unused";
    search.Names = {"nothing-here", "PK2CMD"};
    ASSERT_TRUE(search.Search());
    EXPECT_EQ(search.FoundFolder(), t.tree + "/d00/d02");
    EXPECT_EQ(search.FoundName(), "PK2CMD");
    // A catalogue name with Windows spelling finds the program in another letter case.
    TSearchThread windows(onlyIn(t.tree));
    windows.FileName = "Pk2Cmd.EXE";
    ASSERT_TRUE(windows.Search());
    EXPECT_EQ(windows.FoundFolder(), t.tree + "/d00/d02");
    EXPECT_EQ(windows.FoundName(), "PK2CMD");
}

void aFolderThatCannotBeReadIsNoSuccess(const Tree& t) {
    AsOtherUser other;
    if (geteuid() == 0)
        return; // permissions do not bind here
    std::vector<std::string> places{t.tree + "/d00/locked", t.tree, "/nonexistent", "relative",
                                    t.tree + "/d00/d02/PK2CMD"};
    TSearchPlaces p = onlyIn(t.tree);
    p.Roots = places;
    TSearchThread search(p);
    search.FileName = "only-locked";
    EXPECT_FALSE(search.Search());
    EXPECT_FALSE(search.Found());
    EXPECT_EQ(search.FoundFolder(), "");
}

void placesThatAreNeverSearched(const Tree& t) {
    // /proc/<pid>/exe is a link to a program: a search through /proc would find "exe".
    TSearchPlaces p = DefaultSearchPlaces();
    p.Roots = {"/proc", "/sys", "/proc/self", t.tree + "/d00/proc"};
    TSearchThread search(p);
    search.FileName = "exe";
    int progress = 0;
    search.OnProgress = [&](const std::string&) { ++progress; };
    EXPECT_FALSE(search.Search());
    EXPECT_EQ(progress, 0);
    // A machine without places to search finds nothing at once.
    TSearchThread none(TSearchPlaces{});
    none.FileName = "exe";
    EXPECT_FALSE(none.Search());
}

void cancelStopsBeforeTheNextEntry(const Tree& t) {
    TSearchThread search(onlyIn(t.tree));
    search.FileName = "not-there";
    int progress = 0;
    search.OnProgress = [&](const std::string&) {
        // Deep in the tree: the search must not enter one more folder.
        if (++progress == 1000)
            search.Cancel();
    };
    EXPECT_FALSE(search.Search());
    EXPECT_TRUE(search.Cancelled());
    EXPECT_FALSE(search.Found());
    EXPECT_EQ(progress, 1000);
}

void runsOnItsOwnThreadAndEndsWhenCancelled(const Tree& t) {
    // Found on its thread: the end notification comes once, after the results.
    {
        AsOtherUser other;
        TSearchThread search(onlyIn(t.tree));
        search.FileName = "pk2cmd";
        // At idle priority it may get no time at all while the machine is busy.
        search.IdlePriority = false;
        Signal ended;
        int ends = 0;
        search.OnEnd = [&] {
            ++ends;
            ended.raise();
        };
        search.Start();
        ASSERT_TRUE(ended.wait());
        search.Wait();
        EXPECT_TRUE(search.Finished());
        EXPECT_TRUE(search.Found());
        EXPECT_EQ(search.FoundFolder(), t.target);
        EXPECT_EQ(ends, 1);
    }
    // Cancelled from another thread while it runs.
    {
        TSearchThread search(onlyIn(t.tree));
        search.FileName = "not-there";
        search.IdlePriority = false;
        Signal started, ended;
        search.OnProgress = [&](const std::string&) { started.raise(); };
        search.OnEnd = [&] { ended.raise(); };
        search.Start();
        ASSERT_TRUE(started.wait());
        search.Cancel();
        ASSERT_TRUE(ended.wait());
        search.Wait();
        EXPECT_FALSE(search.Found());
        EXPECT_TRUE(search.Cancelled());
    }
    // Its owner going away stops it and waits for it: nothing runs on afterwards.
    for (int i = 0; i < 5; ++i) {
        std::atomic<int> calls{0};
        {
            TSearchThread search(onlyIn(t.tree));
            search.FileName = "not-there";
            search.IdlePriority = false;
            search.OnProgress = [&](const std::string&) { ++calls; };
            search.Start();
        }
        const int after = calls.load();
        usleep(20000);
        EXPECT_EQ(calls.load(), after);
    }
}

} // namespace

TEST(SearchThread, OverAGeneratedTree) {
    const Tree t;
    ASSERT_FALSE(t.root.empty());
    {
        SCOPED_TRACE("FindsTheProgramInAGeneratedTree");
        findsTheProgramInAGeneratedTree(t);
    }
    {
        SCOPED_TRACE("ListsOfNamesAndWindowsSpelling");
        listsOfNamesAndWindowsSpelling(t);
    }
    {
        SCOPED_TRACE("AFolderThatCannotBeReadIsNoSuccess");
        aFolderThatCannotBeReadIsNoSuccess(t);
    }
    {
        SCOPED_TRACE("PlacesThatAreNeverSearched");
        placesThatAreNeverSearched(t);
    }
    {
        SCOPED_TRACE("CancelStopsBeforeTheNextEntry");
        cancelStopsBeforeTheNextEntry(t);
    }
    {
        SCOPED_TRACE("RunsOnItsOwnThreadAndEndsWhenCancelled");
        runsOnItsOwnThreadAndEndsWhenCancelled(t);
    }
}
