#include "FileUtil.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
