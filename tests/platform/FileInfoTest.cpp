#include "platform/FileInfo.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plat;
using testing_support::TempDir;

TEST(FileInfo, StatusOfFilesAndOtherThings) {
    TempDir t;
    std::string f = t.write("a.bas", "12345");
    auto s = fileStatus(f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size, 5);
    EXPECT_GT(s->lastWriteTime, 0);
    EXPECT_EQ(s->lastWriteTime, *fileModTime(f));
    EXPECT_FALSE(fileStatus(t.path()));              // a folder is not a file
    EXPECT_FALSE(fileStatus(t.file("missing.bas"))); // nor is nothing
    EXPECT_FALSE(fileStatus(""));
}

TEST(FileInfo, ReadOnlyMeansNoWriteBitForAnyone) {
    TempDir t;
    std::string f = t.write("a.bas", "x");
    EXPECT_FALSE(isReadOnlyFile(f));
    chmod(f.c_str(), 0444);
    EXPECT_TRUE(isReadOnlyFile(f)); // also when this process runs as root
    chmod(f.c_str(), 0200);
    EXPECT_FALSE(isReadOnlyFile(f));
    EXPECT_FALSE(isReadOnlyFile(t.file("missing.bas")));
}

TEST(FileInfo, ReplacedOrRewrittenFilesAreAnotherVersion) {
    TempDir t;
    std::string f = t.write("a.bas", "one");
    auto before = *fileStatus(f);
    EXPECT_TRUE(sameFileVersion(before, *fileStatus(f)));
    // Replaced through a rename with the same length, possibly within one clock tick.
    ASSERT_TRUE(writeFileAtomic(f, "two"));
    EXPECT_FALSE(sameFileVersion(before, *fileStatus(f)));
    // Rewritten in place with another length.
    auto second = *fileStatus(f);
    ASSERT_TRUE(writeFile(f, "three"));
    EXPECT_FALSE(sameFileVersion(second, *fileStatus(f)));
}
