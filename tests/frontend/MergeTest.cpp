// The include merge: blocks and markers, the file table, where include files are found, and the
// limits that end a runaway merge.

#include "TestSupport.h"
#include "frontend/Global_functions.h"
#include "frontend/IncludeFiles.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tvplus;
using Lines = std::vector<std::string>;

namespace {

// Gathers the results of one merge, so that each test can compare plain values.
struct MergeRun {
    bool ok = false;
    Lines merged;
    Lines fileTable;
    std::string error;
    int counter = 0;
};

// Puts the program folder at /prog and its Includes folder under it, and leaves the last field
// empty. Tests that need a project file set ProjectPath themselves.
TMergeSettings settingsFor(const std::string& source) {
    return {source, "/prog", "/prog/Includes/", ""};
}

// Runs a single TIncludeMerger with a cancel flag that nothing sets, and copies out its result,
// merged lines, error text and file counter. The view is optional.
MergeRun merge(TIncludeFiles& files, const TMergeSettings& settings,
               TProgressView* view = nullptr) {
    MergeRun r;
    TIncludeMerger m(files, view);
    bool cancel = false;
    r.ok = m.MergeSource(settings, r.fileTable, cancel);
    r.merged = m.MergedLines().Lines();
    r.error = m.ErrorText();
    r.counter = m.FileCounter();
    return r;
}

} // namespace

// Each merged line is prefixed with [file number,zero-based line index]. Each file's block opens
// and closes with _PP_FRF S and E markers. After a file's last line comes one extra empty line,
// here [1,3]. An included file's end marker takes the next index, [2,2], while the outermost
// file's end marker always has index 0. "lcd.inc" matches LCD.INC whatever the letter case.
TEST(Merge, TheDocumentedExample) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "DEVICE 16F877\r\nINCLUDE \"lcd.inc\"\r\nEND\r\n");
    files.Add("/w/LCD.INC", "SYMBOL X = 1\r\n");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.merged, (Lines{
                            "[1,0]_PP_FRF S 1,/w/main.bas",
                            "[1,0]DEVICE 16F877",
                            "[1,1]INCLUDE \"lcd.inc\"",
                            "[2,0]_PP_FRF S 2,/w/LCD.INC",
                            "[2,0]SYMBOL X = 1",
                            "[2,1]",
                            "[2,2]_PP_FRF E 2,/w/LCD.INC",
                            "[1,2]END",
                            "[1,3]",
                            "[1,0]_PP_FRF E 1,/w/main.bas",
                        }));
    // The file table lists each merged file once per insertion, in number order, as ";FILE F<n> =
    // path".
    EXPECT_EQ(r.fileTable, (Lines{";FILE F1 = /w/main.bas", ";FILE F2 = /w/LCD.INC"}));
    EXPECT_EQ(r.counter, 2);
}

TEST(Merge, SourceLinesAndTrailingBlanks) {
    TMemoryIncludeFiles files;
    // CRLF and a bare LF both end a line. Trailing spaces, tabs and the 0x01 byte are cut off. A
    // last line with no line end still gets the extra empty line [1,3] after it.
    files.Add("/w/m.bas", "a  \t\r\nb\x01\nc");
    MergeRun r = merge(files, settingsFor("/w/m.bas"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.merged, (Lines{"[1,0]_PP_FRF S 1,/w/m.bas", "[1,0]a", "[1,1]b", "[1,2]c", "[1,3]",
                               "[1,0]_PP_FRF E 1,/w/m.bas"}));

    // An empty source still produces a single empty line [1,0] between its markers.
    files.Add("/w/empty.bas", "");
    r = merge(files, settingsFor("/w/empty.bas"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.merged,
              (Lines{"[1,0]_PP_FRF S 1,/w/empty.bas", "[1,0]", "[1,0]_PP_FRF E 1,/w/empty.bas"}));
}

// The project file is merged before the source's first line. It is numbered 2, its own include is
// numbered 3, and the source's include is numbered 4, while the source keeps number 1.
TEST(Merge, ProjectFileComesFirstAndIsFileTwo) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"x.inc\"\r\n");
    files.Add("/w/main.TVP", "DEVICE = 16F628A\r\nINCLUDE \"p.inc\"\r\n");
    files.Add("/w/x.inc", "X\r\n");
    files.Add("/w/p.inc", "P\r\n");
    TMergeSettings s = settingsFor("/w/main.bas");
    s.ProjectPath = "/w/main.tvp"; // found whatever its letter case
    MergeRun r = merge(files, s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.merged, (Lines{
                            "[2,0]_PP_FRF S 2,/w/main.TVP",
                            "[2,0]DEVICE = 16F628A",
                            "[2,1]INCLUDE \"p.inc\"",
                            "[3,0]_PP_FRF S 3,/w/p.inc",
                            "[3,0]P",
                            "[3,1]",
                            "[3,2]_PP_FRF E 3,/w/p.inc",
                            "[2,2]",
                            "[2,3]_PP_FRF E 2,/w/main.TVP",
                            "[1,0]_PP_FRF S 1,/w/main.bas",
                            "[1,0]INCLUDE \"x.inc\"",
                            "[4,0]_PP_FRF S 4,/w/x.inc",
                            "[4,0]X",
                            "[4,1]",
                            "[4,2]_PP_FRF E 4,/w/x.inc",
                            "[1,1]",
                            "[1,0]_PP_FRF E 1,/w/main.bas",
                        }));
    EXPECT_EQ(r.fileTable, (Lines{";FILE F1 = /w/main.bas", ";FILE F2 = /w/main.TVP",
                                  ";FILE F3 = /w/p.inc", ";FILE F4 = /w/x.inc"}));
}

// An empty or unreadable project file causes no error and takes no number, so the source's include
// becomes F2.
TEST(Merge, ProjectFileThatIsEmptyOrUnreadableIsLeftOut) {
    for (bool unreadable : {false, true}) {
        TMemoryIncludeFiles files;
        files.Add("/w/main.bas", "INCLUDE \"x.inc\"\r\n");
        files.Add("/w/x.inc", "X\r\n");
        if (unreadable)
            files.AddUnreadable("/w/main.tvp");
        else
            files.Add("/w/main.tvp", "");
        TMergeSettings s = settingsFor("/w/main.bas");
        s.ProjectPath = "/w/main.tvp";
        MergeRun r = merge(files, s);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.merged.front(), "[1,0]_PP_FRF S 1,/w/main.bas");
        EXPECT_EQ(r.fileTable, (Lines{";FILE F1 = /w/main.bas", ";FILE F2 = /w/x.inc"}));
    }
}

// Each case puts A.INC in one place the merge searches: beside the source, the program folder,
// Includes, Includes/sources, Includes/defs, an absolute path, or a subfolder written with a
// backslash.
TEST(Merge, WhereIncludeFilesAreFound) {
    struct Case {
        const char* where;
        const char* statement;
    } cases[] = {
        {"/w/A.INC", "INCLUDE \"a.inc\""},
        {"/prog/A.INC", "INCLUDE \"a.inc\""},
        {"/prog/Includes/A.INC", "INCLUDE \"a.inc\""},
        {"/prog/Includes/sources/A.INC", "INCLUDE \"a.inc\""},
        {"/prog/Includes/defs/A.INC", "INCLUDE \"a.inc\""},
        {"/elsewhere/A.INC", "INCLUDE \"/elsewhere/a.inc\""},
        {"/w/sub/A.INC", "INCLUDE \"sub\\a.inc\""},
    };
    for (const auto& c : cases) {
        TMemoryIncludeFiles files;
        files.Add("/w/main.bas", std::string(c.statement) + "\r\n");
        files.Add(c.where, "A\r\n");
        MergeRun r = merge(files, settingsFor("/w/main.bas"));
        ASSERT_TRUE(r.ok) << c.where;
        EXPECT_EQ(r.fileTable.back(), std::string(";FILE F2 = ") + c.where) << c.where;
    }

    // Earlier places win: beside the source before the program folder before Includes.
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"a.inc\"\r\n");
    files.Add("/prog/Includes/A.INC", "late\r\n");
    files.Add("/prog/A.INC", "middle\r\n");
    files.Add("/w/a.inc", "first\r\n");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    EXPECT_EQ(r.fileTable.back(), ";FILE F2 = /w/a.inc");
}

// An include that cannot be found, or has an empty name, is kept as a plain line with no block.
// That gives start marker, two lines, the extra empty line and end marker, which is five lines,
// with the counter still at 1.
TEST(Merge, IncludeNotFoundAnywhereStays) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"gone.inc\"\r\nINCLUDE \"\"\r\n");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.merged.size(), 5u);
    EXPECT_EQ(r.counter, 1);
}

// An empty include file gets no markers and no number. The next include line follows directly, and
// b.inc becomes F2.
TEST(Merge, EmptyIncludeGetsNoBlockAndNoNumber) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"e.inc\"\r\nINCLUDE \"b.inc\"\r\n");
    files.Add("/w/e.inc", "");
    files.Add("/w/b.inc", "B");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.fileTable, (Lines{";FILE F1 = /w/main.bas", ";FILE F2 = /w/b.inc"}));
    EXPECT_EQ(r.merged[1], "[1,0]INCLUDE \"e.inc\"");
    EXPECT_EQ(r.merged[2], "[1,1]INCLUDE \"b.inc\"");
}

// Every error text begins with a tab. Each source begins with "X" so that the failure happens
// after a line has already been merged. A lower-case "Include" still counts as the directive.
// SELF.INC matches self.inc, so a file that includes itself is caught. ping and pong form a
// two-step cycle, and including main.bas is caught in the same way.
TEST(Merge, FailuresAndTheirTexts) {
    struct Case {
        const char* main;
        const char* error;
    } cases[] = {
        {"Include lcd.inc", "\tQuotes missing in INCLUDE directive!"},
        {"  INCLUDE", "\tQuotes missing in INCLUDE directive!"},
        {"INCLUDE \"locked.inc\"", "\tInclude file /w/locked.inc Cannot be opened!"},
        {"INCLUDE \"self.inc\"",
         "\tInclude file /w/self.inc includes itself, directly or through other include files!"},
        {"INCLUDE \"ping.inc\"",
         "\tInclude file /w/ping.inc includes itself, directly or through other include files!"},
        {"INCLUDE \"main.bas\"",
         "\tInclude file /w/main.bas includes itself, directly or through other include files!"},
    };
    for (const auto& c : cases) {
        TMemoryIncludeFiles files;
        files.Add("/w/main.bas", std::string("X\r\n") + c.main + "\r\n");
        files.AddUnreadable("/w/locked.inc");
        files.Add("/w/self.inc", "INCLUDE \"SELF.INC\"\r\n");
        files.Add("/w/ping.inc", "INCLUDE \"pong.inc\"\r\n");
        files.Add("/w/pong.inc", "INCLUDE \"ping.inc\"\r\n");
        MergeRun r = merge(files, settingsFor("/w/main.bas"));
        EXPECT_FALSE(r.ok) << c.main;
        EXPECT_EQ(r.error, c.error) << c.main;
    }

    // A missing source fails before anything is merged, with its own message.
    TMemoryIncludeFiles files;
    MergeRun r = merge(files, settingsFor("/w/gone.bas"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "\tSource file /w/gone.bas Cannot be opened!");
}

// Only a file that is already open in the current include chain counts as a cycle. c.inc is
// reached twice along separate paths and gets a new number, F3 and then F5, each time.
TEST(Merge, AFileIncludedTwiceIsNotACycle) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"a.inc\"\r\nINCLUDE \"b.inc\"\r\n");
    files.Add("/w/a.inc", "INCLUDE \"c.inc\"\r\n");
    files.Add("/w/b.inc", "INCLUDE \"c.inc\"\r\n");
    files.Add("/w/c.inc", "C\r\n");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.fileTable,
              (Lines{";FILE F1 = /w/main.bas", ";FILE F2 = /w/a.inc", ";FILE F3 = /w/c.inc",
                     ";FILE F4 = /w/b.inc", ";FILE F5 = /w/c.inc"}));
}

// A chain of MaxDepth includes merges, counting main plus each link. One more link fails at f33,
// which puts MaxDepth at 32.
TEST(Merge, NestingDepthLimit) {
    // chain: main -> f1 -> f2 -> ... ; f(MaxDepth) is the deepest one allowed.
    auto chain = [](int length) {
        auto files = std::make_unique<TMemoryIncludeFiles>();
        files->Add("/w/main.bas", "INCLUDE \"f1.inc\"\r\n");
        for (int i = 1; i <= length; ++i)
            files->Add("/w/f" + std::to_string(i) + ".inc",
                       i < length ? "INCLUDE \"f" + std::to_string(i + 1) + ".inc\"\r\n" : "E\r\n");
        return files;
    };
    auto ok = chain(TIncludeMerger::MaxDepth);
    MergeRun r = merge(*ok, settingsFor("/w/main.bas"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.counter, TIncludeMerger::MaxDepth + 1);

    auto deep = chain(TIncludeMerger::MaxDepth + 1);
    r = merge(*deep, settingsFor("/w/main.bas"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "\tInclude file /w/f33.inc is nested too deeply: more than 32 levels of "
                       "INCLUDE!");
}

// Main plus 254 includes makes exactly 255 files and succeeds. The 255th include would be the
// 256th file, so it fails and the message names it.
TEST(Merge, AtMost255Files) {
    for (int includes : {254, 255}) {
        TMemoryIncludeFiles files;
        std::string main;
        for (int i = 1; i <= includes; ++i) {
            main += "INCLUDE \"i" + std::to_string(i) + ".inc\"\r\n";
            files.Add("/w/i" + std::to_string(i) + ".inc", "X\r\n");
        }
        files.Add("/w/main.bas", main);
        MergeRun r = merge(files, settingsFor("/w/main.bas"));
        if (includes == 254) {
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.counter, 255);
            EXPECT_EQ(r.fileTable.back(), ";FILE F255 = /w/i254.inc");
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, "\tInclude file /w/i255.inc Cannot be merged: more than 255 files "
                               "in one program!");
        }
    }
}

// A 50000-byte line is kept whole, and a 3000-character include name is still found on a
// case-insensitive match.
TEST(Merge, LongLinesAndNamesAreKeptWhole) {
    TMemoryIncludeFiles files;
    std::string longLine(50000, 'x');
    std::string longName(3000, 'n');
    files.Add("/w/main.bas", longLine + "\r\nINCLUDE \"" + longName + ".inc\"\r\n");
    files.Add("/w/" + std::string(3000, 'N') + ".INC", "Y\r\n");
    MergeRun r = merge(files, settingsFor("/w/main.bas"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.merged[1], "[1,0]" + longLine);
    EXPECT_EQ(r.fileTable.size(), 2u);
}

namespace {

/// A view that asks the merge to stop the n-th time the merge lets messages run.
class CancellingView : public TProgressView {
public:
    // Counts calls to ProcessMessages and sets the shared cancel flag on call number after. With
    // after set to -1 the count, which starts at 1, never matches, so the view only records texts.
    CancellingView(bool& cancel, int after) : m_cancel(cancel), m_after(after) {}
    void ProcessMessages() override {
        if (++m_calls == m_after)
            m_cancel = true;
    }
    void SetInfo(const std::string& text) override { infos.push_back(text); }
    Lines infos;

private:
    bool& m_cancel;
    int m_after;
    int m_calls = 0;
};

} // namespace

TEST(Merge, CancelStopsTheMerge) {
    TMemoryIncludeFiles files;
    std::string main;
    for (int i = 0; i < 100; ++i)
        main += "LINE " + std::to_string(i) + "\r\n";
    files.Add("/w/Main.bas", main);
    bool cancel = true; // a request from before the merge is forgotten
    CancellingView view(cancel, 2);
    TIncludeMerger m(files, &view);
    Lines table;
    EXPECT_FALSE(m.MergeSource(settingsFor("/w/Main.bas"), table, cancel));
    EXPECT_EQ(m.ErrorText(), "\tCompilation Cancelled");
    EXPECT_EQ(view.infos.front(), "Scanning main.bas");
    EXPECT_EQ(m.MergedLines().LineCount(),
              41u); // the start marker and the 40 lines before the request
}

// While a file is being inserted, the info shows its name in lower case. When the merge returns to
// the source, the info goes back to "Scanning main.bas".
TEST(Merge, ShowsTheFileBeingInserted) {
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"LCD.inc\"\r\n");
    files.Add("/w/Lcd.Inc", "X\r\n");
    bool cancel = false;
    CancellingView view(cancel, -1);
    TIncludeMerger m(files, &view);
    Lines table;
    ASSERT_TRUE(m.MergeSource(settingsFor("/w/main.bas"), table, cancel));
    EXPECT_EQ(view.infos, (Lines{"Scanning main.bas", "lcd.inc", "Scanning main.bas"}));
}

// ---- files on disk ----

TEST(DiskIncludeFiles, FindsNamesWhateverTheirLetterCase) {
    // Creates names that differ only in letter case, including two folders, Pair and pair. Find
    // returns the path as it is spelt on disk, or nothing.
    testing_support::TempDir dir("inc");
    dir.write("Sub Dir/lcd.inc", "x");
    dir.write("Sub Dir/Other.Inc", "y");
    dir.write("b.inc", "1");
    dir.write("B.INC", "2");
    for (const char* name : {"c.inc", "C.inc", "C.INC", "cc.inc"})
        dir.write(name, name);
    dir.write("Pair/x.inc", "upper");
    dir.write("pair/x.inc", "lower");
    plat::createDirs(dir.file("folder.inc"));

    TDiskIncludeFiles files;
    EXPECT_EQ(files.Find(dir.file("SUB DIR/LCD.INC")), dir.file("Sub Dir/lcd.inc"));
    EXPECT_EQ(files.Find(dir.file("sub dir/other.inc")), dir.file("Sub Dir/Other.Inc"));
    EXPECT_EQ(files.Find(dir.file("Sub Dir/lcd.inc")), dir.file("Sub Dir/lcd.inc"));
    // Spelt as on disk wins; otherwise the first match in name order, as ResolvePathCase does.
    EXPECT_EQ(files.Find(dir.file("B.INC")), dir.file("B.INC"));
    // "b.Inc" matches neither b.inc nor B.INC exactly, so the expected result is whatever
    // ResolvePathCase picks.
    EXPECT_EQ(files.Find(dir.file("b.Inc")), plat::ResolvePathCase(dir.file("b.Inc")));
    EXPECT_EQ(files.Find(dir.file("c.INc")), dir.file("C.INC"));
    EXPECT_EQ(files.Find(dir.file("C.inc")), dir.file("C.inc"));
    EXPECT_EQ(files.Find(dir.file("CC.INC")), dir.file("cc.inc"));
    // Each path component is resolved on its own, and an exact spelling of a folder wins over a
    // case-insensitive match.
    EXPECT_EQ(files.Find(dir.file("PAIR/X.INC")), dir.file("Pair/x.inc"));
    EXPECT_EQ(files.Find(dir.file("pair/X.INC")), dir.file("pair/x.inc"));
    // A folder with a file-like name is never returned.
    EXPECT_FALSE(files.Find(dir.file("FOLDER.INC")));
    EXPECT_FALSE(files.Find(dir.file("nothere.inc")));
    EXPECT_FALSE(files.Find(dir.file("NOWHERE/lcd.inc")));
    EXPECT_FALSE(files.Find(""));
    EXPECT_EQ(files.Read(dir.file("Sub Dir/lcd.inc")), "x");
    EXPECT_FALSE(files.Read(dir.file("nothere.inc")));
}

// DEFS.INC is found as Defs/defs.inc below Includes, so both the folder and the file are matched
// whatever their letter case.
TEST(DiskIncludeFiles, MergeFromDisk) {
    testing_support::TempDir dir("merge");
    std::string src = dir.write("src/Main.bas", "INCLUDE \"lib.inc\"\r\nINCLUDE \"DEFS.INC\"\r\n");
    dir.write("src/Lib.inc", "L\r\n");
    dir.write("prog/Includes/Defs/defs.inc", "D\r\n");
    TDiskIncludeFiles files;
    TMergeSettings s{src, dir.file("prog"), dir.file("prog/Includes/"), ""};
    MergeRun r = merge(files, s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.fileTable, (Lines{";FILE F1 = " + src, ";FILE F2 = " + dir.file("src/Lib.inc"),
                                  ";FILE F3 = " + dir.file("prog/Includes/Defs/defs.inc")}));
}

TEST(Merge, LinesOfAnyShapeMatchTheTextFileRules) {
    // Random texts with every kind of line end, lines around the 64-byte blocks the line
    // splitter works in, blanks and control characters: each line of the source must come out
    // as "[1,k]" + the line without its trailing blanks, as the platform's splitter reads it.
    std::mt19937 rng(11);
    const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '\0', '\x01', '\xff', 'x'};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // The first 100 rounds use short texts, and later rounds longer ones.
        size_t n = rng() % (round < 100 ? 80 : 400);
        for (size_t i = 0; i < n; ++i) {
            // Runs of plain letters make long lines now and then.
            if (rng() % 8 == 0)
                text += std::string(rng() % 100, 'L');
            text += alphabet[rng() % sizeof alphabet];
        }
        TMemoryIncludeFiles files;
        files.Add("/w/m.bas", text);
        MergeRun r = merge(files, settingsFor("/w/m.bas"));
        ASSERT_TRUE(r.ok);
        Lines expected = {"[1,0]_PP_FRF S 1,/w/m.bas"};
        Lines source = plat::splitLines(text);
        // The merger always adds one empty line after the last one, so the expected list does the
        // same.
        source.push_back("");
        for (size_t k = 0; k < source.size(); ++k)
            expected.push_back("[1," + std::to_string(k) + "]" + plat::trimRight(source[k]));
        expected.push_back("[1,0]_PP_FRF E 1,/w/m.bas");
        ASSERT_EQ(r.merged, expected) << "round " << round;
    }
}

TEST(Merge, LineNumbersAcrossEveryDigitCount) {
    // Line numbers are counted up, with carries, rather than written anew for every line: every
    // carry (9 to 10, 1099 to 1100, 99999 to 100000) must give the number itself.
    std::string main;
    const size_t count = 100123;
    for (size_t k = 0; k < count; ++k)
        main += (k % 3 ? "A\r\n" : "\r\n");
    TMemoryIncludeFiles files;
    files.Add("/w/m.bas", main);
    MergeRun r = merge(files, settingsFor("/w/m.bas"));
    ASSERT_TRUE(r.ok);
    // The count of source lines, plus the extra empty line and the two markers, gives count + 3.
    ASSERT_EQ(r.merged.size(), count + 3);
    // Index count is the extra empty line, which has no text.
    for (size_t k = 0; k <= count; ++k)
        ASSERT_EQ(r.merged[k + 1],
                  "[1," + std::to_string(k) + "]" + (k % 3 && k < count ? "A" : ""));
}

TEST(Merge, CancelAfterAnIncludedFileEndsBeforeTheNextLine) {
    // The included file's extra last line is the 20th line scanned, where messages run and the
    // request comes: the included block is closed, and the merge stops before the next line of
    // the file that includes it.
    TMemoryIncludeFiles files;
    files.Add("/w/main.bas", "INCLUDE \"A.INC\"\r\nNEXT\r\n");
    std::string a;
    for (int i = 0; i < 19; ++i)
        a += "L" + std::to_string(i) + "\r\n";
    files.Add("/w/a.inc", a);
    bool cancel = false;
    // With after set to 1, the request comes at the first message run, on the 20th scanned line.
    CancellingView view(cancel, 1);
    TIncludeMerger m(files, &view);
    Lines table;
    EXPECT_FALSE(m.MergeSource(settingsFor("/w/main.bas"), table, cancel));
    EXPECT_EQ(m.ErrorText(), "\tCompilation Cancelled");
    const Lines merged = m.MergedLines().Lines();
    // Start marker of main, the INCLUDE line, start marker of a.inc, its 19 lines, the extra line
    // [2,19] and the end marker [2,20] make 24 lines. NEXT never appears.
    ASSERT_EQ(merged.size(), 24u);
    EXPECT_EQ(merged[1], "[1,0]INCLUDE \"A.INC\"");
    EXPECT_EQ(merged[22], "[2,19]");
    EXPECT_EQ(merged[23], "[2,20]_PP_FRF E 2,/w/a.inc");
}
