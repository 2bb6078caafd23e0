/*
 * Unit tests for the page layer: how file bytes are decoded into editor text and encoded back, the
 * naming and dialog-filter rules, header text, the recent-file and back/forward histories, and the
 * TFileItem page record. TFileItem tests go through loading, saving, Save As, spotting changes on
 * disk, reloading and reading or writing the page information file. Scratch files live in a
 * TempDir, and expected output comes from golden files under testDataDir. FileSizeLimit makes a
 * write fail on purpose, so the failure paths of saving can be checked without a full disk.
 */
#include "TestSupport.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"
#include "shell/cFileHeader.h"
#include "shell/cFileHistory.h"
#include "shell/cFileItem.h"
#include "shell/cFileText.h"
#include "shell/cPageHistory.h"
#include "shell/cPageRules.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::slurp;
using testing_support::TempDir;
using testing_support::testDataDir;

namespace {

/// Makes every write of more than `limit` bytes fail, also for root, while alive.
struct FileSizeLimit {
    // Holds the limits in force before the change, so the destructor can put them back.
    rlimit old{};
    explicit FileSizeLimit(rlim_t limit) {
        // By default, going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process. Ignoring it
        // makes the write itself return an error, and that error is what the save code must
        // handle.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard limit stays as it was, so raising the soft
        // limit again in the destructor needs no privilege.
        rlimit r = old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

} // namespace

// ---- file text ----

TEST(FileText, DecodingAndEncodingKeepTheBytes) {
    // Each row gives the raw file bytes, the encoding detection should choose, the UTF-8 CR LF
    // text the editor gets, and the bytes a save of that unchanged text writes.
    struct Case {
        const char* name;
        std::string bytes;
        TTextEncoding encoding;
        std::string text;  // what the editor shows (UTF-8, CR LF)
        std::string saved; // what saving the unchanged text writes
    } cases[] = {
        {"crlf ascii", "a = 1\r\nb = 2\r\n", TTextEncoding::Utf8, "a = 1\r\nb = 2\r\n",
         "a = 1\r\nb = 2\r\n"},
        {"lf only", "a\nb\n", TTextEncoding::Utf8, "a\r\nb\r\n", "a\r\nb\r\n"},
        {"lone cr", "a\rb", TTextEncoding::Utf8, "a\r\nb", "a\r\nb"},
        {"mixed", "a\r\nb\nc\rd", TTextEncoding::Utf8, "a\r\nb\r\nc\r\nd", "a\r\nb\r\nc\r\nd"},
        {"no final line end", "x", TTextEncoding::Utf8, "x", "x"},
        {"empty", "", TTextEncoding::Utf8, "", ""},
        {"utf-8", "' caf\xC3\xA9 \xE2\x82\xAC\r\n", TTextEncoding::Utf8,
         "' caf\xC3\xA9 \xE2\x82\xAC\r\n", "' caf\xC3\xA9 \xE2\x82\xAC\r\n"},
        {"latin-1", "' caf\xE9 \xB5s\r\n", TTextEncoding::Latin1, "' caf\xC3\xA9 \xC2\xB5s\r\n",
         "' caf\xE9 \xB5s\r\n"},
        {"latin-1 lf", "\xFF\n", TTextEncoding::Latin1, "\xC3\xBF\r\n", "\xFF\r\n"},
        {"nul byte", std::string("a\0b\r\n", 5), TTextEncoding::Utf8, std::string("a\0b\r\n", 5),
         std::string("a\0b\r\n", 5)},
    };
    // Both decode entry points must agree, and encoding the decoded text must give `saved`. For
    // "lf only", "a\nb\n" becomes "a\r\nb\r\n" and is saved that way, so line ends are made
    // uniform rather than kept. For "latin-1", byte E9 becomes C3 A9 in the editor and goes back
    // to E9 on save.
    for (const auto& c : cases) {
        TDecodedText d = DecodeFileText(c.bytes);
        EXPECT_EQ(d.Encoding, c.encoding) << c.name;
        EXPECT_EQ(d.Text, c.text) << c.name;
        // Taking the bytes over gives the same text.
        TDecodedText taken = DecodeFileBytes(c.bytes);
        EXPECT_EQ(taken.Encoding, c.encoding) << c.name;
        EXPECT_EQ(taken.Text, c.text) << c.name;
        // The encoding is passed as a variable because EncodeFileText may change it, as the next
        // test shows.
        TTextEncoding enc = d.Encoding;
        EXPECT_EQ(EncodeFileText(d.Text, enc), c.saved) << c.name;
        EXPECT_EQ(enc, c.encoding) << c.name;
    }
}

// When every character fits Latin-1, the encoding stays Latin1 and C3 A9 is written as the single
// byte E9.
TEST(FileText, TextLatinOneCannotHoldIsSavedAsUtf8) {
    TTextEncoding enc = TTextEncoding::Latin1;
    EXPECT_EQ(EncodeFileText("\xC3\xA9\r\n", enc), "\xE9\r\n");
    EXPECT_EQ(enc, TTextEncoding::Latin1);
    // A euro sign typed into a Latin-1 file: nothing is lost, the file becomes UTF-8.
    EXPECT_EQ(EncodeFileText("\xC3\xA9\xE2\x82\xAC\n", enc), "\xC3\xA9\xE2\x82\xAC\r\n");
    // The euro sign has no Latin-1 byte, so the whole text is written as UTF-8, the lone LF still
    // becomes CR LF, and the caller's encoding is switched to Utf8.
    EXPECT_EQ(enc, TTextEncoding::Utf8);
}

// ---- name rules, header, histories ----

TEST(PageRules, NamesCaptionsVersionsAndFilters) {
    // The untitled test is case-sensitive and matches only a bare name; a name with a folder in
    // front never counts as untitled.
    EXPECT_TRUE(IsUntitledName("Untitled.bas"));
    EXPECT_FALSE(IsUntitledName("untitled.bas"));
    EXPECT_FALSE(IsUntitledName("/w/Untitled.bas"));
    // File names are compared without regard to letter case.
    EXPECT_TRUE(SameFileName("/w/Blink.BAS", "/w/blink.bas"));
    EXPECT_FALSE(IsOnRemovableDrive("a:\\prog.bas"));
    EXPECT_FALSE(IsOnRemovableDrive("/media/a:/prog.bas"));
    // Only the last extension is dropped, and a dot in a folder name is ignored: "/w.x/make" has
    // no extension and stays "make".
    EXPECT_EQ(PageCaption("/w/blink.bas"), "blink");
    EXPECT_EQ(PageCaption("/w.x/make"), "make");
    EXPECT_EQ(PageCaption("/w/lcd.v2.inc"), "lcd.v2");
    EXPECT_EQ(VersionText(1, 0, 12, 255), "1.0.12.255");

    // Filter lists are indexed from 0, but SaveFilterKind takes a number counted from 1. With
    // exports, entries 6 and 7 (HTML, RTF) are kinds 7 and 8 and entry 9 is Source again; without
    // exports, 7 is Source.
    ASSERT_EQ(OpenDialogFilters().size(), 7u);
    EXPECT_EQ(OpenDialogFilters()[0].Description, "Basic File (*.bas)");
    EXPECT_EQ(OpenDialogFilters()[6].Pattern, "*.*");
    auto save = SaveDialogFilters(false);
    ASSERT_EQ(save.size(), 7u);
    EXPECT_EQ(save[5].Description, "Header File (*.ltd)");
    EXPECT_EQ(SaveFilterKind(7, false), TSaveFilterKind::Source);
    auto exports = SaveDialogFilters(true);
    ASSERT_EQ(exports.size(), 9u);
    EXPECT_EQ(exports[6].Description, "HTML File (*.htm)");
    EXPECT_EQ(exports[7].Description, "Rich Text File (*.rtf)");
    EXPECT_EQ(SaveFilterKind(7, true), TSaveFilterKind::Html);
    EXPECT_EQ(SaveFilterKind(8, true), TSaveFilterKind::RichText);
    EXPECT_EQ(SaveFilterKind(9, true), TSaveFilterKind::Source);
}

TEST(FileHeader, MatchesTheGoldenFile) {
    TFileHeaderValues v;
    v.FileName = "Untitled.bas";
    v.Author = "Ada Lovelace";
    v.Copyright = "Halvern Ltd";
    v.Year = 2024;
    v.Date = "05/03/2024";
    std::string golden = slurp(testDataDir() + "/pages/header-untitled.txt");
    std::string text = FileHeaderText(v);
    // The golden file has LF line ends; the header has CR LF.
    std::string expected;
    // A CR goes before each LF of the golden text, so the comparison is exact byte for byte.
    for (char c : golden) {
        if (c == '\n')
            expected += '\r';
        expected += c;
    }
    EXPECT_EQ(text, expected);
    // A value longer than 50 characters is not cut; the line grows.
    v.Author = std::string(60, 'x');
    EXPECT_EQ(FileHeaderLines(v)[2], "'*  Author  : " + std::string(60, 'x') + "*");
}

// Eleven adds into a list capped at ten drop f1, the oldest. A name that differs only in letter
// case replaces the old entry and moves to the front, keeping its new spelling. An empty name
// changes nothing.
TEST(FileHistory, TenMostRecentWithoutRepeats) {
    TFileHistory h;
    for (int i = 1; i <= 11; ++i)
        h.Add("/w/f" + std::to_string(i) + ".bas");
    ASSERT_EQ(h.Items().size(), 10u);
    EXPECT_EQ(h.Items().front(), "/w/f11.bas");
    EXPECT_EQ(h.Items().back(), "/w/f2.bas"); // the oldest was dropped
    h.Add("/W/F5.BAS");                       // the same file in other letters
    EXPECT_EQ(h.Items().size(), 10u);
    EXPECT_EQ(h.Items().front(), "/W/F5.BAS");
    EXPECT_EQ(std::count(h.Items().begin(), h.Items().end(), "/w/f5.bas"), 0);
    h.Add("");
    EXPECT_EQ(h.Items().front(), "/W/F5.BAS");
}

TEST(FileHistory, SettingsValuesRoundTrip) {
    TempDir t;
    TSettingsStore s(t.file("s.conf"));
    // Values are keyed "1" to "10" under one settings key.
    const std::string key = SettingsKey("FileHistory");
    // An older run wrote more names, with a gap and a repeat.
    for (int i = 1; i <= 10; ++i)
        s.WriteString(key, std::to_string(i), "/w/old" + std::to_string(i) + ".bas");
    s.DeleteValue(key, "3");
    s.WriteString(key, "4", "/W/OLD1.bas");
    TFileHistory h;
    // With "3" deleted and "4" a case-different repeat of "1", Load skips the gap and the repeat
    // and keeps number order, so ten values give 8 items: old1, old2, old5, and so on.
    h.Load(s);
    ASSERT_EQ(h.Items().size(), 8u);
    EXPECT_EQ(h.Items()[0], "/w/old1.bas");
    EXPECT_EQ(h.Items()[1], "/w/old2.bas");
    EXPECT_EQ(h.Items()[2], "/w/old5.bas");

    TFileHistory small;
    small.Add("/w/a.bas");
    small.Add("/w/b.bas");
    // Save writes values 1..n and removes higher numbered ones left from before, so "3" and "10"
    // are gone after saving two names.
    small.Save(s);
    EXPECT_EQ(s.ReadString(key, "1"), "/w/b.bas");
    EXPECT_EQ(s.ReadString(key, "2"), "/w/a.bas");
    EXPECT_FALSE(s.ValueExists(key, "3"));
    EXPECT_FALSE(s.ValueExists(key, "10"));

    // `exists` is false only before the first write; an empty list written later still exists, and
    // each write fully replaces the previous list.
    EXPECT_FALSE(ReadFileItems(s).exists);
    WriteFileItems(s, {"/w/x.bas", "/w/y.bas", "/w/z.bas"});
    WriteFileItems(s, {"/w/q.bas"});
    auto items = ReadFileItems(s);
    EXPECT_TRUE(items.exists);
    EXPECT_EQ(items.names, std::vector<std::string>{"/w/q.bas"});
    WriteFileItems(s, {});
    items = ReadFileItems(s);
    EXPECT_TRUE(items.exists);
    EXPECT_TRUE(items.names.empty());
}

// Back and Forward take the page now shown, store it on the opposite list and return the page to
// go to. Both return false when their list is empty.
TEST(PageHistory, BackAndForward) {
    TPageHistory h;
    EXPECT_FALSE(h.CanBack());
    EXPECT_FALSE(h.Back("/w/a.bas"));
    h.Push("/w/a.bas");
    h.Push("/w/b.bas");
    // Now on c: back gives b, then a; forward returns to b, then c.
    EXPECT_EQ(h.Back("/w/c.bas"), "/w/b.bas");
    EXPECT_EQ(h.Back("/w/b.bas"), "/w/a.bas");
    EXPECT_FALSE(h.CanBack());
    EXPECT_TRUE(h.CanForward());
    EXPECT_EQ(h.Forward("/w/a.bas"), "/w/b.bas");
    EXPECT_EQ(h.Forward("/w/b.bas"), "/w/c.bas");
    EXPECT_FALSE(h.CanForward());
    // A push empties the forward list; repeats are kept.
    EXPECT_EQ(h.Back("/w/c.bas"), "/w/b.bas");
    h.Push("/w/b.bas");
    EXPECT_FALSE(h.CanForward());
    h.Push("/w/b.bas");
    EXPECT_EQ(h.BackList(), (std::vector<std::string>{"/w/a.bas", "/w/b.bas", "/w/b.bas"}));
}

// ---- the page record ----

TEST(FileItem, LoadAndSaveKeepBytesAndEncoding) {
    TempDir t;
    const std::string latin = "' caf\xE9\r\nhigh portb.0\r\n";
    const std::string utf8 = "' caf\xC3\xA9 \xE2\x82\xAC\r\nx = 1";
    // The chmod to 0640 lets the test check that saving keeps the file's permission bits.
    for (const std::string& bytes : {latin, utf8}) {
        std::string f = t.write("prog.bas", bytes);
        chmod(f.c_str(), 0640);
        TFileItem page;
        ASSERT_TRUE(page.LoadFromFile(f, nullptr));
        EXPECT_EQ(page.FileName, f);
        EXPECT_EQ(page.FilePath, t.path() + "/");
        EXPECT_EQ(page.FileExt, ".bas");
        EXPECT_EQ(page.ShortName, "prog.bas");
        EXPECT_FALSE(page.Modified());
        EXPECT_GT(page.LastWriteTime, 0);
        EXPECT_EQ(page.LastWriteTime, *plat::fileModTime(f));
        // SetModified marks the page as changed without touching the text, so SaveToFile really
        // writes. The bytes on disk must come back identical, and the modified flag must clear.
        static_cast<TBytesText&>(page.Text()).SetModified();
        ASSERT_TRUE(page.SaveToFile(nullptr));
        EXPECT_FALSE(page.Modified());
        EXPECT_EQ(slurp(f), bytes);
        struct stat st {};
        stat(f.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    // Latin-1 text edited in the editor (UTF-8) is written back as Latin-1.
    std::string f = t.write("l.bas", latin);
    TFileItem page;
    ASSERT_TRUE(page.LoadFromFile(f, nullptr));
    EXPECT_EQ(page.Encoding, TTextEncoding::Latin1);
    // Appending "ü" (C3 BC in the editor) is saved as the single Latin-1 byte FC, because the text
    // still fits Latin-1.
    page.Text().Replace(page.Text().Copy() + "' \xC3\xBC\r\n");
    ASSERT_TRUE(page.SaveToFile(nullptr));
    EXPECT_EQ(slurp(f), latin + "' \xFC\r\n");
}

TEST(FileItem, MissingFilesAndUntitledPages) {
    TempDir t;
    TFileItem page;
    // A path with no file behind it still loads: empty text, a LastWriteTime of 0, and no change
    // on disk reported.
    ASSERT_TRUE(page.LoadFromFile(t.file("new.bas"), nullptr));
    EXPECT_EQ(page.Text().View(), "");
    EXPECT_EQ(page.LastWriteTime, 0);
    EXPECT_FALSE(page.ChangedOnDisk());
    TFileItem untitled;
    ASSERT_TRUE(untitled.LoadFromFile("Untitled.bas", nullptr));
    EXPECT_EQ(untitled.ShortName, "Untitled.bas");
    EXPECT_EQ(untitled.FilePath, "");
    EXPECT_FALSE(untitled.HasErrorFile());
    // An untitled page has no file to write to.
    untitled.Text().Replace("x");
    std::string err;
    // Saving fails with a message and leaves the page modified.
    EXPECT_FALSE(untitled.SaveToFile(&err));
    EXPECT_TRUE(untitled.Modified());
    EXPECT_FALSE(err.empty());
}

TEST(FileItem, AFailedWriteKeepsTheFileAndTheModifiedFlag) {
    TempDir t;
    const std::string old = "old text\r\n";
    std::string f = t.write("prog.bas", old);
    TFileItem page;
    ASSERT_TRUE(page.LoadFromFile(f, nullptr));
    page.Text().Replace(std::string(100000, 'x'));
    {
        // The 4096-byte limit is far below the 100000 bytes being saved, so the write fails
        // partway through.
        FileSizeLimit limit(4096); // binds root as well
        std::string err;
        EXPECT_FALSE(page.SaveToFile(&err));
        EXPECT_FALSE(err.empty());
    }
    EXPECT_TRUE(page.Modified());
    EXPECT_EQ(slurp(f), old);
    // The directory must still hold only prog.bas, and the old text must be unchanged.
    EXPECT_EQ(plat::listDir(t.path()).size(), 1u); // no temporary file left behind

    // Save as a path below a file: fails, and the page keeps its name.
    std::string blocker = t.write("plain.txt", "x");
    std::string err;
    EXPECT_FALSE(page.SaveAs(blocker + "/new.bas", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(page.FileName, f);
    EXPECT_EQ(page.ShortName, "prog.bas");
    EXPECT_TRUE(page.Modified());
    EXPECT_FALSE(page.ChangedOnDisk());

    // root ignores directory permission bits, so this check runs only as an ordinary user.
    if (geteuid() != 0) {
        // A folder the user may not write to.
        chmod(t.path().c_str(), 0555);
        EXPECT_FALSE(page.SaveToFile(nullptr));
        chmod(t.path().c_str(), 0755);
        EXPECT_EQ(slurp(f), old);
        EXPECT_TRUE(page.Modified());
    }

    // A Save As that works renames the page and clears the modified flag.
    ASSERT_TRUE(page.SaveAs(t.file("other.bas"), nullptr));
    EXPECT_EQ(page.ShortName, "other.bas");
    EXPECT_FALSE(page.Modified());
    EXPECT_EQ(slurp(t.file("other.bas")).size(), 100000u);
}

TEST(FileItem, ChangesOnDiskAndResultsFiles) {
    TempDir t;
    std::string f = t.write("prog.bas", "a\r\n");
    TFileItem page;
    ASSERT_TRUE(page.LoadFromFile(f, nullptr));
    EXPECT_FALSE(page.ChangedOnDisk());
    ASSERT_TRUE(plat::writeFile(f, "ab\r\n")); // rewritten in place, maybe within one clock tick
    EXPECT_TRUE(page.ChangedOnDisk());
    // ReadFileTimes takes the file's current state as the new baseline, so the rewrite no longer
    // counts as a change.
    page.ReadFileTimes();
    EXPECT_FALSE(page.ChangedOnDisk());
    ASSERT_TRUE(plat::writeFileAtomic(f, "xy\r\n")); // replaced by another program
    EXPECT_TRUE(page.ChangedOnDisk());
    // Reload takes the new disk text, clears the modified flag and resets the baseline.
    ASSERT_TRUE(page.Reload(nullptr));
    EXPECT_EQ(page.Text().View(), "xy\r\n");
    EXPECT_FALSE(page.Modified());
    EXPECT_FALSE(page.ChangedOnDisk());
    // The reload is one step to undo.
    ASSERT_TRUE(static_cast<TBytesText&>(page.Text()).Undo());
    EXPECT_EQ(page.Text().View(), "a\r\n");
    // Our own save is not a change made by somebody else.
    page.Text().Replace("z\r\n");
    ASSERT_TRUE(page.SaveToFile(nullptr));
    EXPECT_FALSE(page.ChangedOnDisk());
    plat::removeFile(f);
    EXPECT_FALSE(page.ChangedOnDisk()); // a deleted file is no change to reload

    // HasErrorFile looks for a results file with the page's base name, which appears here as
    // prog.TDE.
    EXPECT_FALSE(page.HasErrorFile());
    t.write("prog.TDE", "");
    EXPECT_TRUE(page.HasErrorFile()); // the results file in any letter case
}

TEST(FileItem, PageInformationDefaultsAndLimits) {
    struct Case {
        const char* name;
        const char* ini;
        int caretX, caretY, rollover, image;
        bool visible;
        int view;
        const char* message;
    } cases[] = {
        {"empty", "", 1, 1, 255, 0, false, 0, "Ready"},
        {"view 1", "[Results]\nVisible=1\nView=1\n", 1, 1, 255, 0, true, 0, "Ready"},
        {"view 2", "[Results]\nVisible=1\nView=2\n", 1, 1, 255, 0, true, 1, "Ready"},
        {"other view", "[Results]\nVisible=1\nView=5\n", 1, 1, 255, 0, false, 0, "Ready"},
        {"limits", "[Version]\nRollover=256\n[Status]\nImage=5\nMessage=Done\n", 1, 1, 255, 0,
         false, 0, "Done"},
        {"negative", "[Version]\nRollover=-1\n[Status]\nImage=-2\n", 1, 1, 255, 0, false, 0,
         "Ready"},
        {"caret", "[environment]\ncaretx=$10\nCARETY=3\n", 16, 3, 255, 0, false, 0, "Ready"},
        {"garbage", "[Environment]\nCaretX=abc\n\x01\xFF[[\n", 1, 1, 255, 0, false, 0, "Ready"},
    };
    // Each ini is read into a fresh page whose ResultsView is set to Summary beforehand. Missing,
    // out-of-range or unreadable values fall back to defaults: Rollover 256 or -1 gives 255, Image
    // 5 or -2 gives 0, and "abc" leaves the caret at 1. Section and key names match in any case,
    // and "$10" is read as hex 16. View=1 maps to face 0 and View=2 to face 1, while View=5 leaves
    // the results hidden.
    for (const auto& c : cases) {
        TIniFile ini;
        ini.LoadFromBytes(c.ini);
        TFileItem page;
        page.ResultsView = TResultsFace::Summary;
        ReadPageInfo(ini, page);
        EXPECT_EQ(page.CaretX, c.caretX) << c.name;
        EXPECT_EQ(page.CaretY, c.caretY) << c.name;
        EXPECT_EQ(page.VersionRollover, c.rollover) << c.name;
        EXPECT_EQ(page.StatusImage, c.image) << c.name;
        EXPECT_EQ(page.ResultsVisible, c.visible) << c.name;
        // The view is checked only for rows where the results end up visible; for the others the
        // test makes no claim about it.
        if (c.visible) {
            EXPECT_EQ(int(page.ResultsView), c.view) << c.name;
        }
        EXPECT_EQ(page.StatusMessage, c.message) << c.name;
        EXPECT_TRUE(page.VersionEnabled) << c.name;
        // ResultsHeight stays 117 and VersionEnabled stays true in every case, because no ini sets
        // them.
        EXPECT_EQ(page.ResultsHeight, 117) << c.name;
    }
}

namespace {
// Every field gets a value different from its default, so the golden comparison and the read-back
// show that each one is written.
void fillPage(TFileItem& page) {
    page.CaretX = 7;
    page.CaretY = 12;
    page.VersionEnabled = false;
    page.VersionRollover = 99;
    page.VersionMajor = 1;
    page.VersionMinor = 2;
    page.VersionRelease = 3;
    page.VersionBuild = 4;
    page.ResultsVisible = true;
    page.ResultsHeight = 150;
    page.ResultsView = TResultsFace::Summary;
    page.StatusMessage = "Compiled OK";
    page.StatusImage = 2;
}
} // namespace

TEST(FileItem, PageInformationFilesMatchTheGoldenFiles) {
    TFileItem page;
    // NewFile only names the page, which gives WritePageInfo a file name to build the page
    // information from.
    page.NewFile("/w/blink.bas");
    fillPage(page);
    TIniFile fresh;
    WritePageInfo(fresh, page);
    EXPECT_EQ(fresh.ToBytes(), slurp(testDataDir() + "/pages/blink.zni.expected"));

    // A file a programmer plug-in wrote keeps that section, its comments and unknown keys.
    TIniFile existing;
    existing.LoadFromBytes(slurp(testDataDir() + "/pages/with-plugin.zni"));
    WritePageInfo(existing, page);
    EXPECT_EQ(existing.ToBytes(), slurp(testDataDir() + "/pages/with-plugin.zni.expected"));

    // What is written reads back the same.
    TFileItem back;
    ReadPageInfo(existing, back);
    EXPECT_EQ(back.CaretX, 7);
    EXPECT_EQ(back.VersionRollover, 99);
    EXPECT_FALSE(back.VersionEnabled);
    EXPECT_EQ(back.VersionBuild, 4);
    EXPECT_EQ(back.ResultsView, TResultsFace::Summary);
    EXPECT_TRUE(back.ResultsVisible);
    EXPECT_EQ(back.StatusMessage, "Compiled OK");
}

TEST(FileItem, PageInformationIsWrittenOnlyForCompiledFiles) {
    TempDir t;
    std::string f = t.write("blink.bas", "x\r\n");
    TFileItem page;
    ASSERT_TRUE(page.LoadFromFile(f, nullptr));
    fillPage(page);
    page.StatusMessage = "two\r\nlines";
    // WritePageInfo returns true even when it writes nothing. The .zni file appears only once a
    // .tde results file exists beside the page.
    EXPECT_TRUE(page.WritePageInfo());
    EXPECT_FALSE(plat::fileExists(t.file("blink.zni"))); // never compiled: no file
    t.write("blink.tde", "");
    EXPECT_TRUE(page.WritePageInfo());
    ASSERT_TRUE(plat::fileExists(t.file("blink.zni")));
    TFileItem back;
    ASSERT_TRUE(back.LoadFromFile(f, nullptr));
    back.ReadPageInfo();
    EXPECT_EQ(back.CaretY, 12);
    // The CR LF in the status message is stored as two spaces, so a message always stays on one
    // line.
    EXPECT_EQ(back.StatusMessage, "two  lines");
    // A page information file in other letters is found and updated in place.
    plat::renameFile(t.file("blink.zni"), t.file("BLINK.ZNI"));
    page.CaretY = 30;
    // The existing BLINK.ZNI is rewritten instead of a second, lower-case file being made, and
    // reading finds it in either case.
    EXPECT_TRUE(page.WritePageInfo());
    EXPECT_FALSE(plat::fileExists(t.file("blink.zni")));
    back.ReadPageInfo();
    EXPECT_EQ(back.CaretY, 30);
}
