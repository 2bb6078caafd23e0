// Find in files over generated folders: the three scopes, open pages standing in for their
// files, include files outside the folder, plain text and regular expressions, whole words and
// letter case, bad input, the match limit, and stopping a search (on the caller's thread and
// on the job's own thread).

#include "explorer/cFindInFiles.h"

#include "QtTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testing_support::TempDir;

namespace {

struct Recorder : TFindSink {
    std::vector<TFindFileResult> files;
    std::vector<std::pair<int, int>> progress;
    std::function<void()> onProgress;
    void Progress(int done, int total) override {
        progress.emplace_back(done, total);
        if (onProgress)
            onProgress();
    }
    void FileMatched(TFindFileResult r) override { files.push_back(std::move(r)); }

    /// "file:line:column:length" for every match, file names relative to base.
    std::vector<std::string> flat(const std::string& base) const {
        std::vector<std::string> out;
        for (const auto& f : files)
            for (const auto& m : f.Matches)
                out.push_back(f.FileName.substr(base.size() + 1) + ":" + std::to_string(m.Line) +
                              ":" + std::to_string(m.Column) + ":" + std::to_string(m.Length));
        return out;
    }
};

using Flat = std::vector<std::string>;

struct FindInFilesTest : testing::Test {
    TempDir dir{"fif"};
    void SetUp() override {
        dir.write("proj/main.bas", "INCLUDE \"lcd.inc\"\r\nDim Counter As Byte\r\n"
                                   "Counter = counter + 1 ' COUNTER\r\nPrint Counters\r\n");
        dir.write("proj/sub/other.BAS", "x = Counter\n");
        dir.write("proj/notes.txt", "Counter in a file that is no source\n");
        dir.write("proj/.hidden/h.bas", "Counter\n");
        dir.write("compiler/lcd.inc", "(* Counter *)\rLcdCounter = 0\r");
    }
    TFindRequest folder(std::string text) {
        TFindRequest r;
        r.Scope = TFindScope::Folder;
        r.Folder = dir.path() + "/proj";
        r.CompilerPath = dir.path() + "/compiler";
        r.Options.Text = std::move(text);
        return r;
    }
};

TEST_F(FindInFilesTest, FolderWithIncludesPlainWholeWordAndCase) {
    const struct {
        const char* name;
        bool wholeWord, matchCase, regex;
        const char* text;
        Flat expected;
    } cases[] = {
        {"plain, any case",
         false,
         false,
         false,
         "counter",
         {"proj/main.bas:2:4:7", "proj/main.bas:3:0:7", "proj/main.bas:3:10:7",
          "proj/main.bas:3:24:7", "proj/main.bas:4:6:7", "proj/sub/other.BAS:1:4:7",
          "compiler/lcd.inc:1:3:7", "compiler/lcd.inc:2:3:7"}},
        {"whole word",
         true,
         false,
         false,
         "counter",
         {"proj/main.bas:2:4:7", "proj/main.bas:3:0:7", "proj/main.bas:3:10:7",
          "proj/main.bas:3:24:7", "proj/sub/other.BAS:1:4:7", "compiler/lcd.inc:1:3:7"}},
        {"whole word and case",
         true,
         true,
         false,
         "Counter",
         {"proj/main.bas:2:4:7", "proj/main.bas:3:0:7", "proj/sub/other.BAS:1:4:7",
          "compiler/lcd.inc:1:3:7"}},
        {"regex", false, true, true, "C[a-z]+s\\b", {"proj/main.bas:4:6:8"}},
        {"regex, whole word, any case",
         true,
         false,
         true,
         "^\\w*counter",
         {"proj/main.bas:3:0:7", "compiler/lcd.inc:2:0:10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFindRequest r = folder(c.text);
        r.Options.WholeWord = c.wholeWord;
        r.Options.MatchCase = c.matchCase;
        r.Options.Regex = c.regex;
        Recorder rec;
        const TFindSummary s = RunFindInFiles(r, rec);
        // The folder's sources in name order, then the include files they name.
        Flat got = rec.flat(dir.path());
        EXPECT_EQ(got, c.expected);
        EXPECT_FALSE(s.Cancelled);
        EXPECT_EQ(s.Matches, int(c.expected.size()));
        EXPECT_EQ(s.FilesSearched, 3); // main.bas, sub/other.BAS and lcd.inc; not the others
        ASSERT_FALSE(rec.progress.empty());
        EXPECT_EQ(rec.progress.back(), std::make_pair(3, 3));
    }
    // The line is handed back for the list.
    Recorder rec;
    (void)RunFindInFiles(folder("LcdCounter"), rec);
    ASSERT_EQ(rec.files.size(), 1u);
    EXPECT_EQ(rec.files[0].Matches[0].LineText, "LcdCounter = 0");
}

TEST_F(FindInFilesTest, PagesAreSearchedAsTheyStandAndReplaceTheirFiles) {
    TFindRequest r;
    r.Options.Text = "unsaved";
    r.Pages = {{dir.path() + "/proj/main.bas", "x = 1\r\nunsaved = 2\r\n"},
               {dir.path() + "/elsewhere/Untitled.bas", "' unsaved too\n"}};
    Recorder active;
    (void)RunFindInFiles(r, active);
    EXPECT_EQ(active.flat(dir.path()), Flat{"proj/main.bas:2:0:7"});

    r.Scope = TFindScope::OpenDocuments;
    Recorder open;
    (void)RunFindInFiles(r, open);
    EXPECT_EQ(open.flat(dir.path()), (Flat{"proj/main.bas:2:0:7", "elsewhere/Untitled.bas:1:2:7"}));

    // In a folder search the open page is read instead of its file.
    TFindRequest f = folder("unsaved");
    f.Pages = r.Pages;
    Recorder inFolder;
    (void)RunFindInFiles(f, inFolder);
    EXPECT_EQ(inFolder.flat(dir.path()), Flat{"proj/main.bas:2:0:7"});
}

TEST_F(FindInFilesTest, BadInputGivesAnErrorOrNothing) {
    std::string error;
    TFindOptions o;
    EXPECT_FALSE(CheckFindOptions(o, error));
    o.Text = "a(b";
    EXPECT_TRUE(CheckFindOptions(o, error));
    o.Regex = true;
    EXPECT_FALSE(CheckFindOptions(o, error));
    EXPECT_NE(error.find("regular expression"), std::string::npos);

    // An invalid expression, a missing folder, an empty match and a binary file find nothing
    // and end normally.
    Recorder rec;
    TFindRequest r = folder("a(b");
    r.Options.Regex = true;
    EXPECT_EQ(RunFindInFiles(r, rec).Matches, 0);
    r = folder("x");
    r.Folder = dir.path() + "/missing";
    EXPECT_EQ(RunFindInFiles(r, rec).FilesSearched, 0);
    r = folder("^");
    r.Options.Regex = true;
    EXPECT_EQ(RunFindInFiles(r, rec).Matches, 0);
    dir.write("proj/binary.inc", std::string("\0\xff\xfe Counter \x80\0", 14));
    r = folder("Counter");
    r.Options.MatchCase = true;
    Recorder bin;
    EXPECT_EQ(RunFindInFiles(r, bin).FilesSearched, 4);
    EXPECT_EQ(bin.files[0].FileName, dir.path() + "/proj/binary.inc");
}

TEST_F(FindInFilesTest, TheMatchLimitStopsTheSearchAndSaysSo) {
    TFindRequest r = folder("counter");
    r.MaxMatches = 3;
    Recorder rec;
    const TFindSummary s = RunFindInFiles(r, rec);
    EXPECT_TRUE(s.LimitReached);
    EXPECT_EQ(s.Matches, 3);
    EXPECT_EQ(rec.flat(dir.path()).size(), 3u);
}

// A folder large enough that a search is still running when it is stopped.
void writeLargeFolder(const TempDir& dir, int files) {
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "Dim Value" + std::to_string(i) + " As Byte ' needle\r\n";
    for (int i = 0; i < files; ++i)
        dir.write("big/f" + std::to_string(1000 + i) + ".bas", body);
}

TEST_F(FindInFilesTest, CancelStopsBetweenFiles) {
    writeLargeFolder(dir, 60);
    TFindRequest r = folder("needle");
    r.Folder = dir.path() + "/big";
    std::atomic<bool> cancel{false};
    Recorder rec;
    rec.onProgress = [&] {
        if (rec.progress.size() == 6)
            cancel = true;
    };
    const TFindSummary s = RunFindInFiles(r, rec, &cancel);
    EXPECT_TRUE(s.Cancelled);
    EXPECT_EQ(s.FilesSearched, 5);
    EXPECT_EQ(rec.files.size(), 5u);
}

TEST_F(FindInFilesTest, AJobRunsOnItsOwnThreadAndCanBeStopped) {
    testing_support::qtApp();
    writeLargeFolder(dir, 300);
    TFindRequest r = folder("needle");
    r.Folder = dir.path() + "/big";
    r.MaxMatches = 1000000;

    // To the end: every file's matches arrive, then Finished.
    {
        TFindInFilesJob job(r);
        int files = 0;
        std::optional<TFindSummary> end;
        QObject::connect(&job, &TFindInFilesJob::FileMatched, [&](const TFindFileResult& f) {
            ++files;
            EXPECT_EQ(f.Matches.size(), 200u);
        });
        QObject::connect(&job, &TFindInFilesJob::Finished, [&](const TFindSummary& s) { end = s; });
        job.Start();
        EXPECT_TRUE(job.Running());
        ASSERT_TRUE(testing_support::waitFor([&] { return end.has_value(); }, 60000));
        EXPECT_FALSE(job.Running());
        EXPECT_EQ(files, 300);
        EXPECT_FALSE(end->Cancelled);
        EXPECT_FALSE(end->LimitReached);
    }
    // Stopped after the first progress: Finished says so, and not every file was searched.
    {
        TFindInFilesJob job(r);
        std::optional<TFindSummary> end;
        QObject::connect(&job, &TFindInFilesJob::Progress, [&](int done, int) {
            if (done >= 1)
                job.Cancel();
        });
        QObject::connect(&job, &TFindInFilesJob::Finished, [&](const TFindSummary& s) { end = s; });
        job.Start();
        ASSERT_TRUE(testing_support::waitFor([&] { return end.has_value(); }, 60000));
        EXPECT_TRUE(end->Cancelled);
        EXPECT_LT(end->FilesSearched, 300);
    }
    // Destroyed while running: the thread is stopped and waited for.
    {
        auto job = std::make_unique<TFindInFilesJob>(r);
        job->Start();
        job.reset();
    }
}

} // namespace
