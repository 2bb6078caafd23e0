/*
 * Checks TIniFile's reading, editing and saving. Section and key names match case-insensitively,
 * the first section or key of a name wins, and values are trimmed unless quoted. Edits keep
 * comments and blank lines, write CRLF line ends, and add new sections at the end after a blank
 * line. A damaged file yields whatever keys can be read.
 */
#include "platform/IniFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(IniFile, ReadingRules) {
    TIniFile ini;
    ini.LoadFromBytes("; comment\n"
                      "[Main]\r\n"
                      "  Name = Zarnoth Loader  \r\n"
                      "Quoted=\"  spaced  \"\n"
                      "name=second wins never\n"
                      "Count=$10\n"
                      "Bad=12x\n"
                      "Flag=1\n"
                      "NoValue\n"
                      "[main]\n"
                      "Extra=ignored, first section wins\n"
                      "[Other]\n"
                      "Name=other\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } strings[] = {
        {"MAIN", "name", "Zarnoth Loader"},
        {"Main", "Quoted", "  spaced  "},
        {"Main", "Missing", "def"},
        {"Main", "Extra", "def"},
        {"other", "NAME", "other"},
        {"Main", "NoValue", ""},
        {"Nowhere", "Name", "def"},
    };
    for (const auto& c : strings)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
    // "$10" reads as hexadecimal, 16; "12x" is no number, so the default 7 comes back.
    EXPECT_EQ(ini.ReadInteger("Main", "Count", 0), 16);
    EXPECT_EQ(ini.ReadInteger("Main", "Bad", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Main", "Flag", false));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    // Only the first [Main] is listed, in file order and original spelling; the duplicate "name"
    // is left out.
    EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Name", "Quoted", "Count", "Bad",
                                                                 "Flag", "NoValue"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));
}

TEST(IniFile, WritingKeepsEverythingElse) {
    TIniFile ini;
    ini.LoadFromBytes("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    // "a"/"X" matches the existing [A] x=1, and the rewritten line takes the caller's spelling
    // "X".
    ini.WriteString("a", "X", "changed");
    ini.WriteString("A", "z", "new");
    ini.WriteInteger("C", "n", -5);
    // A newline in a value is written as a space, so one value stays on one line.
    ini.WriteString("B", "multi", "line1\nline2");
    EXPECT_EQ(ini.ToBytes(), "; keep me\r\n[A]\r\nX=changed\r\nz=new\r\n\r\n[B]\r\ny=2\r\n"
                             "multi=line1 line2\r\n\r\n[C]\r\nn=-5\r\n");
    ini.DeleteKey("A", "z");
    ini.EraseSection("b");
    EXPECT_EQ(ini.ToBytes(), "; keep me\r\n[A]\r\nX=changed\r\n\r\n[C]\r\nn=-5\r\n");
}

TEST(IniFile, DamagedFileReadsWhatItCan) {
    TIniFile ini;
    using namespace std::string_literals;
    // "[Broken" without its closing bracket still opens section Broken; the NUL and 0xff 0xfe
    // bytes run into "[S]" on one line, so k2 stays in Broken.
    ini.LoadFromBytes("[Broken\n=novalue\nk=v\n\0\xff\xfe[S]\nk2=v2\n["s);
    EXPECT_EQ(ini.ReadString("Broken", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("S", "k2", "d"), "d"); // the binary junk line is no section header
    EXPECT_EQ(ini.ReadString("", "k", "d"), "d");
}

TEST(IniFile, UpdateFileRoundTrip) {
    testing_support::TempDir t;
    // Missing files load empty, as with none.ini; UpdateFile writes the file so a second instance
    // can read it back.
    TIniFile a(t.file("p.zni"));
    a.WriteString("Editor", "CaretX", "5");
    ASSERT_TRUE(a.UpdateFile());
    TIniFile b(t.file("p.zni"));
    EXPECT_EQ(b.ReadInteger("editor", "caretx", 0), 5);
    TIniFile missing(t.file("none.ini"));
    EXPECT_FALSE(missing.SectionExists("Editor"));
}
