#include "platform/FileUtil.h"
#include "PeerHelpers.h"
#include "TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace plat;
using testing_support::TempDir;

TEST(FileUtil, PathNameRules) {
    EXPECT_EQ(extractFileDir("/a/b/c.bas"), "/a/b");
    EXPECT_EQ(extractFilePath("/a/b/c.bas"), "/a/b/");
    EXPECT_EQ(extractFileName("/a/b/c.bas"), "c.bas");
    EXPECT_EQ(extractFileExt("/a/b/c.d.bas"), ".bas");
    EXPECT_EQ(extractFileExt("/a.b/c"), "");
    EXPECT_EQ(changeFileExt("/w/a.b.bas", ".tde"), "/w/a.b.tde");
    EXPECT_EQ(changeFileExt("/w.x/noext", ".hex"), "/w.x/noext.hex");
    EXPECT_EQ(excludeTrailingSlash("/a/b///"), "/a/b");
    EXPECT_EQ(excludeTrailingSlash("/"), "/");
    EXPECT_EQ(absolutePath("/a/./b/../c"), "/a/c");
}

TEST(FileUtil, ResolvePathCaseFindsEachComponent) {
    TempDir t;
    t.write("Includes/lcd.inc", "x");
    EXPECT_EQ(ResolvePathCase(t.path() + "/INCLUDES/LCD.INC"), t.path() + "/Includes/lcd.inc");
    EXPECT_EQ(ResolvePathCase(t.path() + "/includes/"), t.path() + "/Includes/");
    // Unresolvable paths come back as they were.
    EXPECT_EQ(ResolvePathCase(t.path() + "/nope/lcd.inc"), t.path() + "/nope/lcd.inc");
    // An exact match is preferred even when another spelling exists.
    t.write("Includes/LCD.INC", "y");
    EXPECT_EQ(ResolvePathCase(t.path() + "/Includes/LCD.INC"), t.path() + "/Includes/LCD.INC");
}

TEST(FileUtil, AtomicWriteKeepsPermissionsAndLeavesNoTemporaries) {
    TempDir t;
    std::string f = t.write("prog.bas", "old");
    chmod(f.c_str(), 0640);
    std::string err;
    ASSERT_TRUE(writeFileAtomic(f, "new text", &err)) << err;
    EXPECT_EQ(testing_support::slurp(f), "new text");
    struct stat st {};
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listDir(t.path()).size(), 1u);
}

TEST(FileUtil, AtomicWriteFailureLeavesOldFile) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TempDir t;
    std::string f = t.write("ro/prog.bas", "old");
    chmod(t.file("ro").c_str(), 0555);
    std::string err;
    EXPECT_FALSE(writeFileAtomic(f, "new", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(testing_support::slurp(f), "old");
    chmod(t.file("ro").c_str(), 0755);
}

TEST(FileUtil, CreateDirsMakesAllParents) {
    TempDir t;
    EXPECT_TRUE(createDirs(t.path() + "/a/b/c"));
    EXPECT_TRUE(dirExists(t.path() + "/a/b/c"));
    EXPECT_FALSE(createDir(t.path() + "/x/y")); // one level only
}

TEST(FileUtil, CopyFileNeverOverwritesUnlessAsked) {
    TempDir t;
    std::string a = t.write("a", "A"), b = t.write("b", "B");
    EXPECT_FALSE(copyFile(a, b, false));
    EXPECT_EQ(testing_support::slurp(b), "B");
    EXPECT_TRUE(copyFile(a, b, true));
    EXPECT_EQ(testing_support::slurp(b), "A");
}

namespace {

struct ReadCase {
    const char* what;
    std::string path;
    size_t limit;
    const char* reason; ///< in the message
};

/// Temporary files of ours left in a folder.
std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : listDir(folder))
        if (e.name.rfind(".tvx-", 0) == 0)
            out.push_back(e.name);
    return out;
}

} // namespace

TEST(FileUtil, ReadsOnlyRegularFilesUpToTheirLimit) {
    TempDir t;
    const std::string fifo = t.file("settings.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = t.file("zero.conf");
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string big = t.write("big.inc", std::string(4097, 'x'));
    const std::string exact = t.write("exact.inc", std::string(4096, 'y'));
    const ReadCase cases[] = {
        // A FIFO with no writer would block an ordinary open for ever.
        {"fifo", fifo, kSettingsReadLimit, "is not a regular file"},
        // A link to an endless device would be read until memory runs out.
        {"link to /dev/zero", zero, kSettingsReadLimit, "is not a regular file"},
        {"folder", t.path(), kSourceReadLimit, "is not a regular file"},
        {"over the limit", big, 4096, "is larger than 4 KB"},
        {"missing", t.file("nope"), kSourceReadLimit, "No such file"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(readFile(c.path, c.limit, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        EXPECT_NE(why.find(c.path), std::string::npos) << c.what << ": " << why;
    }
    EXPECT_EQ(readFile(exact, 4096), std::string(4096, 'y'));
    // Files the kernel makes up report no size and are still read to their end.
    auto status = readFile("/proc/self/status", kSettingsReadLimit);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("VmSize:"), std::string::npos);
    EXPECT_EQ(readLimitText(kSourceReadLimit), "64 MB");
}

TEST(FileUtil, SavingThroughALinkReplacesItsTargetAndKeepsTheLink) {
    TempDir t;
    const std::string real = t.write("real/prog.bas", "old");
    chmod(real.c_str(), 0640);
    const std::string link = t.file("prog.bas");
    ASSERT_EQ(symlink("real/prog.bas", link.c_str()), 0);
    const std::string chain = t.file("chain.bas");
    ASSERT_EQ(symlink(link.c_str(), chain.c_str()), 0);
    std::string err;
    ASSERT_TRUE(writeFileAtomic(link, "new", &err)) << err;
    ASSERT_TRUE(writeFileAtomic(chain, "newer", &err)) << err;
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    ASSERT_EQ(lstat(chain.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testing_support::slurp(real), "newer");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A link whose target does not exist yet creates the target.
    const std::string dangling = t.file("new.bas");
    ASSERT_EQ(symlink("real/made.bas", dangling.c_str()), 0);
    ASSERT_TRUE(writeFileAtomic(dangling, "made", &err)) << err;
    EXPECT_EQ(testing_support::slurp(t.file("real/made.bas")), "made");
    // A link to something that is not a file (a FIFO here, a device node elsewhere) is not
    // followed into replacing it.
    const std::string fifo = t.file("real/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string toFifo = t.file("fifo.bas");
    ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
    EXPECT_FALSE(writeFileAtomic(toFifo, "x", &err));
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A loop of links is an error, not a hang.
    ASSERT_EQ(symlink("loop2", t.file("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", t.file("loop2").c_str()), 0);
    EXPECT_FALSE(writeFileAtomic(t.file("loop1"), "x", &err));
    EXPECT_TRUE(temporariesIn(t.path()).empty());
    EXPECT_TRUE(temporariesIn(t.file("real")).empty());
}

TEST(FileUtil, OutputsReplaceAPlantedLinkInsteadOfWritingThroughIt) {
    TempDir t;
    const std::string outside = t.write("elsewhere/keep.txt", "precious");
    chmod(outside.c_str(), 0444);
    const std::string project = t.file("project");
    createDirs(project);
    const struct {
        const char* name;
        bool (*write)(const std::string&, std::string_view, std::string*);
    } writers[] = {
        {"main.bin", [](const std::string& p, std::string_view b,
                        std::string* e) { return replaceFileAtomic(p, b, e); }},
        {"main.fil", [](const std::string& p, std::string_view b,
                        std::string* e) { return writeFile(p, b, e); }},
        {"main.log",
         [](const std::string& p, std::string_view b, std::string*) { return appendFile(p, b); }},
    };
    for (const auto& w : writers) {
        const std::string name = joinPath(project, w.name);
        ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0);
        // Making an output writable never reaches through the link either.
        EXPECT_FALSE(makeWritable(name)) << w.name;
        std::string err;
        const bool wrote = w.write(name, "merged text", &err);
        struct stat st {};
        ASSERT_EQ(stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u) << w.name;
        EXPECT_EQ(testing_support::slurp(outside), "precious") << w.name;
        if (wrote) {
            // Written: then the link itself was replaced by the output.
            ASSERT_EQ(lstat(name.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << w.name;
            EXPECT_EQ(testing_support::slurp(name), "merged text") << w.name;
        }
    }
    EXPECT_TRUE(temporariesIn(project).empty());
    // A scratch folder's outputs are renamed into place the same way.
    const std::string hex = joinPath(project, "main.hex");
    ASSERT_EQ(symlink(outside.c_str(), hex.c_str()), 0);
    {
        ScratchFolder scratch(project);
        ASSERT_TRUE(scratch.valid());
        ASSERT_TRUE(writeFile(scratch.file("main.hex"), ":00000001FF\r\n"));
        EXPECT_TRUE(scratch.moveInto("main.hex", hex));
        EXPECT_FALSE(scratch.moveInto("main.cod", joinPath(project, "main.cod")));
    }
    EXPECT_EQ(testing_support::slurp(outside), "precious");
    EXPECT_EQ(testing_support::slurp(hex), ":00000001FF\r\n");
    EXPECT_TRUE(temporariesIn(project).empty()) << "the scratch folder stays";
}

TEST(FileUtil, NamesNearTheFileSystemLimitCanBeWritten) {
    TempDir t;
    for (size_t length : {247u, 248u, 250u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".bas";
        const std::string path = t.file(name);
        std::string err;
        ASSERT_TRUE(writeFileAtomic(path, "saved", &err)) << length << ": " << err;
        ASSERT_TRUE(replaceFileAtomic(path, "replaced", &err)) << length << ": " << err;
        EXPECT_EQ(testing_support::slurp(path), "replaced");
        ScratchFolder scratch(t.path(), &err);
        EXPECT_TRUE(scratch.valid()) << err;
        ASSERT_TRUE(writeFile(scratch.file(name), "moved"));
        EXPECT_TRUE(scratch.moveInto(name, path));
        EXPECT_EQ(testing_support::slurp(path), "moved");
    }
}

TEST(FileUtil, TemporariesOfAKilledSaveGoAtTheNextSaveInTheirFolder) {
    TempDir t;
    const std::string file = t.file("big.bas");
    const std::string other = t.file("other.bas");
    plat::SpawnOptions opt;
    opt.captureOutput = true;
    // A save killed with kill -9 while it writes leaves its temporary behind. The kill waits
    // until a temporary is seen, not for the line after a save: on a loaded machine the saver
    // may not run again between that line and the kill. The saver spends nearly all its time
    // writing, so a kill after a temporary was seen nearly always lands while one exists.
    std::vector<std::string> left;
    for (int round = 0; round < 20 && left.empty(); ++round) {
        plat::Process saver;
        ASSERT_TRUE(saver.start(PEER_PROGRAM, {"save-loop", file, "8000000"}, opt));
        char line[64];
        ASSERT_GT(saver.readOutput(line, sizeof line, 20000), 0);
        for (int wait = 0; wait < 20000 && temporariesIn(t.path()).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        saver.kill();
        saver.waitFor(10000);
        left = temporariesIn(t.path());
    }
    ASSERT_FALSE(left.empty()) << "no save was ever caught part-way";
    // The next save in that folder, of any file, removes what the dead writer left.
    std::string err;
    ASSERT_TRUE(writeFileAtomic(other, "x", &err)) << err;
    EXPECT_TRUE(temporariesIn(t.path()).empty());

    // A writer that is alive keeps its temporary however often others save beside it.
    plat::Process saver;
    ASSERT_TRUE(saver.start(PEER_PROGRAM, {"save-loop", file, "8000000"}, opt));
    char line[64];
    ASSERT_GT(saver.readOutput(line, sizeof line, 20000), 0);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(writeFileAtomic(other, std::to_string(i), &err)) << err;
    // Had one of its temporaries gone, its rename would have failed and it would have ended.
    EXPECT_TRUE(saver.running());
    saver.kill();
    saver.waitFor(10000);
    // A file whose name only looks like one of ours stays.
    const std::string lookalike = t.write(".tvx-notapid-abcdef.tmp", "user data");
    removeStaleTemporaries(t.path());
    EXPECT_TRUE(fileExists(lookalike));
}
