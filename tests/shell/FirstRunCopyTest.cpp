/*
 * Tests the first-run copy. CopyTree copies a source tree into a target folder, keeping subfolders
 * and only the names whose extension matches the filter without regard to case, with an empty
 * filter keeping every file. It never replaces a file already in the target and returns how many
 * files it copied. CopySharedFiles, with the app folder pointed at a temporary tree, fills the
 * user's samples, library and plugin folders from share/TVX and makes sure the database and user
 * folders exist.
 */
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "shell/cFirstRunCopy.h"

#include <gtest/gtest.h>
#include <unistd.h>

using testing_support::slurp;
using testing_support::TempDir;

TEST(FirstRunCopy, TreeCopyMirrorsFoldersFiltersAndNeverOverwrites) {
    TempDir src, dst;
    src.write("a.bas", "A");
    src.write("b.TXT", "B");
    src.write("sub/deeper/c.BAS", "C");
    src.write("sub/d.inc", "D");
    dst.write("a.bas", "mine, older or not");
    // Gives 2 because a.bas and sub/deeper/c.BAS match ".bas" despite the case, while b.TXT and
    // d.inc do not; the target "new/x" does not exist yet, so it is created.
    EXPECT_EQ(CopyTree(src.path(), dst.path() + "/new/x", ".bas"), 2);
    EXPECT_EQ(slurp(dst.file("new/x/a.bas")), "A");
    EXPECT_EQ(slurp(dst.file("new/x/sub/deeper/c.BAS")), "C");
    EXPECT_FALSE(plat::pathExists(dst.file("new/x/b.TXT")));
    // Only c.BAS is counted, because the target already holds a.bas.
    EXPECT_EQ(CopyTree(src.path(), dst.path(), ".bas"), 1);
    EXPECT_EQ(slurp(dst.file("a.bas")), "mine, older or not");
    // All four files are copied because an empty filter matches every extension.
    EXPECT_EQ(CopyTree(src.path(), dst.path() + "/all", ""), 4);
}

TEST(FirstRunCopy, SharedFilesReachTheUsersFolders) {
    TempDir app;
    plat::setAppFolderOverride(app.path());
    app.write("share/TVX/samples/blink.bas", "blink");
    app.write("share/TVX/samples/lcd/lcd.inc", "lcd");
    app.write("share/TVX/samples/readme.txt", "no");
    app.write("share/TVX/library/maths.bas", "lib");
    app.write("share/TVX/Plugin/tool/tool.znp", "plugin");
    CopySharedFiles();
    EXPECT_EQ(slurp(GetUserDocumentsFolder() + "/Samples/blink.bas"), "blink");
    EXPECT_EQ(slurp(GetUserDocumentsFolder() + "/Samples/lcd/lcd.inc"), "lcd");
    // readme.txt stays out of Samples while the .bas and .inc files beside it are copied.
    EXPECT_FALSE(plat::pathExists(GetUserDocumentsFolder() + "/Samples/readme.txt"));
    EXPECT_EQ(slurp(GetUserLibraryFolder() + "/maths.bas"), "lib");
    EXPECT_EQ(slurp(GetUserPluginFolder() + "/tool/tool.znp"), "plugin");
    EXPECT_TRUE(plat::dirExists(GetDatabaseFolder()));
    EXPECT_TRUE(plat::dirExists(GetUserFolder()));
    // The override is cleared so that later tests use the real app folder.
    plat::setAppFolderOverride("");
}
