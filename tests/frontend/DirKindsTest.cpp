// The typed folder listing the include search relies on to take only regular files.

#include "platform/DirKinds.h"
#include "TestSupport.h"
#include "frontend/IncludeFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using plat::EntryKind;

// listDirKinds follows symbolic links when it decides a kind: a link to a file counts as
// RegularFile, a link to a folder as Folder, and a link to nothing as Other.
TEST(DirKinds, SaysWhatEachEntryIs) {
    testing_support::TempDir dir("kinds");
    dir.write("b.inc", "x");
    dir.write("sub/c.inc", "y");
    std::filesystem::create_symlink(dir.file("b.inc"), dir.file("link-to-file"));
    std::filesystem::create_symlink(dir.file("sub"), dir.file("link-to-folder"));
    // "gone" is never created, so this link dangles.
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling"));

    auto entries = plat::listDirKinds(dir.path());
    std::vector<std::pair<std::string, EntryKind>> got;
    for (const auto& e : entries)
        got.emplace_back(e.name, e.kind);
    // The listing is compared in name order and holds only the top level: sub/c.inc does not
    // appear.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, EntryKind>>{
                       {"b.inc", EntryKind::RegularFile},
                       {"dangling", EntryKind::Other},
                       {"link-to-file", EntryKind::RegularFile},
                       {"link-to-folder", EntryKind::Folder},
                       {"sub", EntryKind::Folder},
                   }));
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(plat::listDirKinds(dir.file("nothere")).empty());

    bool sawNull = false;
    // /dev/null is a character device and must be reported as Other; sawNull also requires that it
    // is listed at all.
    for (const auto& e : plat::listDirKinds("/dev"))
        if (e.name == "null") {
            sawNull = true;
            EXPECT_EQ(e.kind, EntryKind::Other);
        }
    EXPECT_TRUE(sawNull);
}

TEST(DiskIncludeFiles, TakesOnlyRegularFiles) {
    testing_support::TempDir dir("regular");
    dir.write("real.inc", "x");
    std::filesystem::create_symlink(dir.file("real.inc"), dir.file("alias.inc"));
    tvplus::TDiskIncludeFiles files;
    // Find matches the name without regard to letter case and returns the spelling on disk. A
    // symbolic link to a regular file is accepted as a regular file.
    EXPECT_EQ(files.Find(dir.file("ALIAS.INC")), dir.file("alias.inc"));
    // A device would never end a read; a pipe would block it.
    EXPECT_FALSE(files.Find("/dev/null"));
    // The upper-case spelling also goes through the case-insensitive lookup, and the result must
    // still be empty.
    EXPECT_FALSE(files.Find("/DEV/ZERO"));
}
