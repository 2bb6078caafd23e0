/*
 * Tests the settings store, whose file holds bracketed key paths followed by name=type:value
 * lines. Written values survive a save and a reload, and key paths match without regard to case or
 * to slash versus backslash. Mistyped or damaged entries read as absent, and keys and values can
 * be listed and deleted. A file that is not a plain file, or is too large, is neither read nor
 * overwritten.
 */
#include "platform/SettingsStore.h"
#include "TestSupport.h"
#include "platform/FileUtil.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TempDir;

TEST(SettingsStore, TypedValuesRoundTripThroughTheFile) {
    TempDir t;
    // None of the folders in this path exist yet, so the save below must create them.
    std::string file = t.file("deep/folder/TorvexIDE.conf");
    {
        TSettingsStore s(file);
        EXPECT_TRUE(s.WriteString(SettingsKey("Options"), "FontName", "Courier New"));
        s.WriteInteger(SettingsKey("Options"), "FontSize", -12);
        s.WriteBool(SettingsKey("Options"), "LockToolbar", true);
        // Both the name and the value hold characters the file format itself uses ('=', ']', a
        // backslash and a line break), so they must be escaped to come back unchanged.
        s.WriteString(SettingsKey("Options\\Highlighter"), "Odd = name]", "line1\nline2\\ = ]");
        s.WriteString(SettingsKey(""), "ZNSFTU", "  padded  ");
        std::string err;
        ASSERT_TRUE(s.Save(&err)) << err;
    }
    TSettingsStore s(file);
    // The full key path, written in lower case with a leading backslash, finds the value written
    // under the mixed-case key, so key paths and value names compare without case; the slashes in
    // the next read work as separators as well.
    EXPECT_EQ(s.ReadString("\\software\\halvernuk\\torvexide\\options", "fontname"), "Courier New");
    EXPECT_EQ(s.ReadInteger(SettingsKey("Options"), "FontSize"), -12);
    EXPECT_EQ(s.ReadBool(SettingsKey("Options"), "LockToolbar"), true);
    EXPECT_EQ(s.ReadString("Software/HalvernUK/TorvexIDE/Options/Highlighter", "Odd = name]"),
              "line1\nline2\\ = ]");
    // kSettingsRoot is the same key that SettingsKey gives with no subkey, and the blanks at both
    // ends of the value are kept.
    EXPECT_EQ(s.ReadString(kSettingsRoot, "ZNSFTU"), "  padded  ");
    EXPECT_TRUE(s.KeyExists(SettingsKey("options")));
    EXPECT_TRUE(s.KeyExists("Software\\HalvernUK")); // parents exist with their children
}

TEST(SettingsStore, MissingAndMistypedValuesReadAsAbsent) {
    // With an empty file name the store is filled only by writes and LoadFromBytes.
    TSettingsStore s("");
    s.WriteString("K", "Text", "12");
    s.WriteInteger("K", "Number", 12);
    // Reads check the stored type, so the text "12" is no integer and the integer 12 is no text.
    EXPECT_EQ(s.ReadInteger("K", "Text"), std::nullopt);
    EXPECT_EQ(s.ReadString("K", "Number"), std::nullopt);
    EXPECT_EQ(s.ReadBool("K", "Number"), true); // integers read as Booleans
    EXPECT_EQ(s.ReadString("K", "Missing"), std::nullopt);
    EXPECT_EQ(s.ReadString("Nokey", "Text"), std::nullopt);
    EXPECT_FALSE(s.ValueExists("K", "Missing"));
}

TEST(SettingsStore, DamagedFileKeepsTheReadableValues) {
    TSettingsStore s("");
    // Each faulty line is skipped on its own: the line before any key, the non-number, the unknown
    // type letter q, the boolean given as 7 and the line without '='. After the unterminated key,
    // Lost belongs to no key, and the next proper key reads normally.
    s.LoadFromBytes("garbage before any key\n"
                    "[Software\\HalvernUK\\TorvexIDE\\MainWindow]\n"
                    "Top=i:100\n"
                    "Left=i:not a number\n"
                    "Width=q:5\n"
                    "Maximized=b:7\n"
                    "Height\n"
                    "[unterminated\n"
                    "Lost=i:1\n"
                    "[Software\\HalvernUK\\TorvexIDE\\Editor]\n"
                    "Last=s:/home/u/a.bas\n");
    std::string key = SettingsKey("MainWindow");
    EXPECT_EQ(s.ReadInteger(key, "Top"), 100);
    EXPECT_EQ(s.ReadInteger(key, "Left"), std::nullopt);
    EXPECT_EQ(s.ReadInteger(key, "Width"), std::nullopt);
    EXPECT_EQ(s.ReadBool(key, "Maximized"), std::nullopt);
    EXPECT_EQ(s.ReadString(SettingsKey("Editor"), "Last"), "/home/u/a.bas");
    EXPECT_EQ(s.GetValueNames(key), std::vector<std::string>{"Top"});
}

TEST(SettingsStore, KeysAndValuesCanBeListedAndDeleted) {
    TSettingsStore s("");
    s.WriteString(SettingsKey("FileHistory"), "File0", "a");
    s.WriteString(SettingsKey("FileHistory"), "File1", "b");
    s.WriteBool(SettingsKey("Options\\Highlighter"), "x", true);
    EXPECT_EQ(s.GetValueNames(SettingsKey("FileHistory")),
              (std::vector<std::string>{"File0", "File1"}));
    // Only direct subkeys are listed, so Options appears and Options\Highlighter does not.
    auto subs = s.GetKeyNames(kSettingsRoot);
    EXPECT_EQ(subs, (std::vector<std::string>{"FileHistory", "Options"}));
    // The value name is matched without case, so FILE0 deletes File0.
    EXPECT_TRUE(s.DeleteValue(SettingsKey("FileHistory"), "FILE0"));
    EXPECT_TRUE(s.DeleteKey(SettingsKey("Options")));
    // Deleting a key also deletes its subkeys.
    EXPECT_FALSE(s.KeyExists(SettingsKey("Options\\Highlighter")));
    EXPECT_TRUE(s.KeyExists(SettingsKey("FileHistory")));
}

TEST(SettingsStore, CurrentUserAndLocalMachineFiles) {
    // The user file is built from the folder named by XDG_CONFIG_HOME.
    const std::string file = std::string(getenv("XDG_CONFIG_HOME")) + "/HalvernUK/TorvexIDE.conf";
    EXPECT_EQ(TSettingsStore::CurrentUserFileName(), file);
    EXPECT_EQ(TSettingsStore::OpenCurrentUser()->FileName(), file);
    TempDir t;
    std::string conf =
        t.write("machine.conf", "[SOFTWARE\\Halvern\\TorvexCompiler]\npath=s:\"/opt/torvex\"\n");
    // TORVEX_COMPILER_CONF names the file that LocalMachine reads; that store refuses writes, and
    // the quotes in the value are kept as part of the text.
    setenv("TORVEX_COMPILER_CONF", conf.c_str(), 1);
    auto lm = TSettingsStore::LocalMachine();
    EXPECT_EQ(lm.ReadString("SOFTWARE\\Halvern\\TorvexCompiler", "path"), "\"/opt/torvex\"");
    EXPECT_FALSE(lm.WriteString("x", "y", "z"));
    unsetenv("TORVEX_COMPILER_CONF");
}

TEST(SettingsStore, ASettingsFileThatIsNoPlainFileIsNeitherReadNorReplaced) {
    TempDir t;
    const std::string fifo = t.file("fifo.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = t.file("zero.conf");
    ASSERT_EQ(symlink("/dev/null", zero.c_str()), 0); // stands for any device
    const std::string endless = t.file("endless.conf");
    ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
    const std::string big = t.write("big.conf", "[a]\r\nx=s:1\r\n");
    // One byte over kSettingsReadLimit is enough to make the file too large.
    ASSERT_EQ(truncate(big.c_str(), off_t(plat::kSettingsReadLimit) + 1), 0);
    for (const std::string& file : {fifo, zero, endless, big}) {
        // A FIFO used to block the constructor for ever, /dev/zero to fill the memory.
        TSettingsStore s(file);
        // Every refused file leaves a load error that names the file.
        EXPECT_FALSE(s.LoadError().empty()) << file;
        EXPECT_NE(s.LoadError().find(file), std::string::npos) << s.LoadError();
        EXPECT_FALSE(s.KeyExists(SettingsKey("a")));
        // What could not be read is not replaced (tried only on files of this test: the
        // links lead to the machine's devices).
        if (file == fifo || file == big) {
            s.WriteString(SettingsKey("Options"), "FontName", "Courier New");
            std::string err;
            EXPECT_FALSE(s.Save(&err)) << file;
            // Save reports the same text as the load error.
            EXPECT_EQ(err, s.LoadError());
        }
    }
    // These checks show the FIFO, the link and the big file are left as they were.
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(endless.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    EXPECT_EQ(uint64_t(st.st_size), plat::kSettingsReadLimit + 1);
    // A missing file is no error: it is made by the first save.
    TSettingsStore fresh(t.file("new/TorvexIDE.conf"));
    EXPECT_TRUE(fresh.LoadError().empty());
    EXPECT_TRUE(fresh.Save());
}
