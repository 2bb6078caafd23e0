/*
 * Checks HelpTopicPath. Each topic the program opens must resolve to an installed file; names
 * match without regard to case, only a topic's last path part is kept, and ".." or an empty name
 * gives an empty path.
 */
#include "TestSupport.h"
#include "platform/FileUtil.h"
#include "shell/cHelp.h"

#include <gtest/gtest.h>

TEST(Help, EveryTopicTheProgramOpensIsInstalled) {
    const std::string help = testing_support::binDir() + "/help";
    for (const char* topic :
         {"index.htm", "ide_FilePermission.htm", "ide_TabGeneral.htm", "ide_TabHighlighter.htm",
          "ide_TabHeader.htm", "ide_TabOnlineUpdate.htm", "ide_PrintPreview.htm",
          "ide_FilePermissionPlugin.htm", "ide_OptionsCompileAndProgram.htm",
          "ide_PluginToolbar.htm", "ide_BundledCompiler.htm", "lang_index.htm"})
        EXPECT_TRUE(plat::fileExists(HelpTopicPath(help, topic))) << topic;
}

TEST(Help, TopicNamesNeverLeaveTheHelpFolder) {
    testing_support::TempDir t;
    t.write("help/Index.HTM", "x");
    // The result uses the spelling on disk, Index.HTM.
    EXPECT_EQ(HelpTopicPath(t.file("help"), "index.htm"), t.file("help/Index.HTM"));
    // The folders are dropped, and the path inside help comes back even though no passwd file
    // exists there.
    EXPECT_EQ(HelpTopicPath(t.file("help"), "../../etc/passwd"), t.file("help/passwd"));
    EXPECT_EQ(HelpTopicPath(t.file("help"), ".."), "");
    EXPECT_EQ(HelpTopicPath(t.file("help"), ""), "");
}
