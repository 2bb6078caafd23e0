// The project file written before each compilation, the library list, and the per-file
// version number with the version dialog's box rules.

#include "TestSupport.h"
#include "compiler/cBuildVersion.h"
#include "compiler/cLibrary.h"
#include "compiler/cProject.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"

#include <gtest/gtest.h>

using testing_support::slurp;
using testing_support::TempDir;

// Each case row gives the override flag and whether the source already declares the device and the
// crystal. The project text is always the fixed header. A DEVICE or XTAL line follows only when
// override is on and the source does not declare that item; for example, override on with the
// device declared leaves only "XTAL   = 20".
TEST(ProjectFile, LinesFollowOverrideAndTheSourcesDeclarations) {
    struct Case {
        bool override, declaresDevice, declaresXtal;
        const char* expected;
    };
    const char* head = "' *** TORVEX IDE Project File ***\r\n\r\n";
    const Case cases[] = {
        {false, false, false, ""},
        {true, false, false, "DEVICE = 16F877A\r\nXTAL   = 20\r\n"},
        {true, true, false, "XTAL   = 20\r\n"},
        {true, false, true, "DEVICE = 16F877A\r\n"},
        {true, true, true, ""},
    };
    // All lines end in CR LF, and the header is followed by a blank line, even when nothing comes
    // after it.
    for (const Case& c : cases)
        EXPECT_EQ(TCompilerProject::ProjectText(c.override, c.declaresDevice, c.declaresXtal,
                                                "16F877A", 20),
                  std::string(head) + c.expected);
    // A line break in a device name cannot add a line to the program.
    EXPECT_EQ(TCompilerProject::ProjectText(true, false, true, "16F84\r\nGOTO x", 4),
              std::string(head) + "DEVICE = 16F84GOTO x\r\n");
}

// Write returns true for a source that does not exist, yet writes no project file. Only the last
// extension is replaced, so "my.prog.bas" gives "my.prog.tvp".
TEST(ProjectFile, WrittenBesideAnExistingSourceOnly) {
    TempDir t;
    TSymDatabase db(t.path(), t.path());
    db.Override = true;
    db.Device = "16F628A";
    db.Osc = 4;
    TCompilerProject project;
    project.SourceFile = t.file("missing.bas");
    EXPECT_TRUE(project.Write(db));
    EXPECT_FALSE(plat::fileExists(t.file("missing.tvp")));

    project.SourceFile = t.write("my.prog.bas", "x\r\n");
    ASSERT_TRUE(project.Write(db));
    EXPECT_EQ(slurp(t.file("my.prog.tvp")),
              "' *** TORVEX IDE Project File ***\r\n\r\nDEVICE = 16F628A\r\nXTAL   = 4\r\n");
    // The DEVICE line disappears from the file, so it is rewritten rather than appended to.
    db.SourceDeclaresDevice = true;
    ASSERT_TRUE(project.Write(db)); // written whole each time
    EXPECT_EQ(slurp(t.file("my.prog.tvp")),
              "' *** TORVEX IDE Project File ***\r\n\r\nXTAL   = 4\r\n");
}

// The scan goes into subfolders and matches ".znd" in any case, while other files are skipped.
// Item lookup also ignores case, and each item's Folder is its file's folder with a trailing
// slash.
TEST(LibraryList, FindsDatabaseFilesInAnyCaseAndLoadsThem) {
    TempDir t;
    const std::string lib = t.file("Library");
    t.write("Library/A.znd", "DATABASE KEY (\"LibAlpha\") HIGHLIGHTER = KeywordUser ENDKEY "
                             "END DATABASE\r\n");
    t.write("Library/sub/B.ZND", "DATABASE KEY (\"LibBeta\") HIGHLIGHTER = KeywordUser ENDKEY "
                                 "END DATABASE\r\n");
    t.write("Library/readme.txt", "not a database");
    TSymDatabase db(t.path(), t.path());
    TCompilerLibrary list(&db, lib);
    ASSERT_EQ(list.Files.size(), 2u);
    EXPECT_EQ(list.Files[0], lib + "/A.znd");
    EXPECT_EQ(list.Files[1], lib + "/sub/B.ZND");
    const TSymDatabaseItem* beta = db.FindItem("libbeta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->Folder, lib + "/sub/");
    EXPECT_NE(db.FindItem("LIBALPHA"), nullptr);

    // A null database with a missing folder gives an empty list and no failure.
    TCompilerLibrary none(nullptr, t.file("no such folder"));
    EXPECT_TRUE(none.Files.empty());
}

TEST(BuildVersion, IncrementCarriesAtTheRollover) {
    struct Case {
        TBuildVersion before;
        const char* after;
    };
    const Case cases[] = {
        {{true, 255, 1, 0, 0, 0}, "1.0.0.1"},     {{true, 255, 1, 0, 255, 255}, "1.1.0.0"},
        {{true, 255, 0, 0, 255, 255}, "0.1.0.0"}, {{true, 255, 255, 255, 255, 255}, "0.0.0.0"},
        {{true, 9, 0, 0, 0, 9}, "0.0.1.0"},       {{false, 255, 1, 2, 3, 4}, "1.2.3.4"},
    };
    for (Case c : cases) {
        c.before.Increment();
        EXPECT_EQ(c.before.Text(), c.after);
    }
}

// A box takes digits until it holds three characters. Backspace, '%', '\'' and '.' pass even when
// it is full, and letters, signs and spaces never do.
TEST(BuildVersion, DialogBoxRules) {
    EXPECT_TRUE(VersionBoxAccepts("", '7'));
    EXPECT_TRUE(VersionBoxAccepts("25", '5'));
    EXPECT_FALSE(VersionBoxAccepts("255", '1'));
    EXPECT_TRUE(VersionBoxAccepts("255", '\b'));
    for (char c : {'%', '\'', '.'})
        EXPECT_TRUE(VersionBoxAccepts("255", c));
    for (char c : {'a', '-', ' ', '+'})
        EXPECT_FALSE(VersionBoxAccepts("", c));
    struct Case {
        const char* text;
        int32_t value;
    };
    // VersionBoxValue caps numbers at 255, and anything empty, negative, lettered or with a
    // decimal point reads as 0.
    const Case cases[] = {{"300", 255}, {"", 0},      {"-4", 0}, {"abc", 0},
                          {"17", 17},   {"255", 255}, {"1.2", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VersionBoxValue(c.text), c.value) << c.text;
}
