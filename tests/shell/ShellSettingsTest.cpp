/*
 * Tests the shell's settings helpers on fresh stores: the first-run check and the Install values
 * written beside it, then the main-window geometry, covering its defaults, a round trip, the
 * maximised case and a damaged value.
 */
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "shell/cShellSettings.h"

#include <gtest/gtest.h>

TEST(ShellSettings, FirstRunMarker) {
    TSettingsStore s("");
    EXPECT_TRUE(IsFirstRun(s));
    s.WriteString(kSettingsRoot, "ZNSFTU", "false"); // unreadable as a Boolean
    EXPECT_TRUE(IsFirstRun(s));
    // Writing the root and install values is what ends the first-run state and fills the Install
    // key.
    WriteRootAndInstallValues(s, "/opt/torvex", "TorvexIDE");
    EXPECT_FALSE(IsFirstRun(s));
    const std::string install = SettingsKey("Install");
    EXPECT_EQ(s.ReadString(install, "Context"), "Torvex IDE ");
    EXPECT_EQ(s.ReadString(install, "Instance"), "TorvexIDE");
    EXPECT_EQ(s.ReadString(install, "Compiler"), "/opt/torvex");
    EXPECT_EQ(s.ReadString(install, "IDE"), GetAppFolder());
    EXPECT_EQ(s.ReadString(install, "PluginZNP"), GetUserPluginFolder());
    EXPECT_EQ(s.ReadString(install, "LibraryUser"), GetUserLibraryFolder());
}

TEST(ShellSettings, WindowGeometry) {
    // For a 1024 x 768 screen, the default width of 896 leaves 64 on each side, matching left.
    TWindowGeometry d = DefaultWindowGeometry(1024, 768);
    EXPECT_EQ(d.left, 64);
    EXPECT_EQ(d.top, 96);
    EXPECT_EQ(d.width, 896);
    EXPECT_EQ(d.height, 512);
    TSettingsStore s("");
    // A store with no MainWindow values gives back the defaults passed in.
    EXPECT_EQ(ReadWindowGeometry(s, d).width, 896);
    TWindowGeometry g{10, 20, 300, 200, false};
    WriteWindowGeometry(s, g);
    TWindowGeometry back = ReadWindowGeometry(s, d);
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.height, 200);
    // A maximised window writes only the flag; reading keeps the defaults for the size.
    TSettingsStore m("");
    WriteWindowGeometry(m, TWindowGeometry{1, 2, 3, 4, true});
    EXPECT_FALSE(m.ValueExists(SettingsKey("MainWindow"), "Top"));
    TWindowGeometry mb = ReadWindowGeometry(m, d);
    EXPECT_TRUE(mb.maximized);
    EXPECT_EQ(mb.width, 896);
    // A damaged value ends the reading; what was read before stays.
    TSettingsStore bad("");
    // The expectations below rely on Top being read before the unreadable Left.
    bad.WriteBool(SettingsKey("MainWindow"), "Maximized", false);
    bad.WriteInteger(SettingsKey("MainWindow"), "Top", 5);
    bad.WriteString(SettingsKey("MainWindow"), "Left", "x");
    TWindowGeometry bb = ReadWindowGeometry(bad, d);
    EXPECT_EQ(bb.top, 5);
    EXPECT_EQ(bb.left, 64);
}
