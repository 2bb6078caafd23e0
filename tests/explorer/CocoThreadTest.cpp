// The background parse: include lookup, open pages read instead of disk, include cycles and
// limits, the device description of the default and the declared device, golden outlines of
// whole sources, the parse thread, and the scheduling of parses on the owner's thread.

#include "ExplorerTestSupport.h"
#include "explorer/cParseControl.h"
#include "platform/ThreadPriority.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using explorer_test::dumpModel;
using testing_support::TempDir;

namespace {

// Only LCD_DTPIN and LCD_RSPIN, in any letter case, count as declare keywords for these parses.
TExplorerDefaults defaults() {
    TExplorerDefaults d;
    d.IsDeclareKeyword = [](std::string_view n) {
        return plat::iequals(n, "LCD_DTPIN") || plat::iequals(n, "LCD_RSPIN");
    };
    return d;
}

// A request for a file on disk, with the shipped device descriptions.
TParseRequest requestFor(const std::string& file) {
    // The text is read from disk up front. The include path points at the repository's data folder
    // so the shipped device descriptions are found.
    TParseRequest r;
    r.FileName = file;
    r.Text = testing_support::slurp(file);
    r.Defaults = defaults();
    r.IncludePath = testing_support::sourceDir() + "/data";
    return r;
}

// Parses into a fresh model and dumps it with the folder of the golden file, so the dump and the
// golden file are built against the same base.
std::string outlineOf(const TParseRequest& r, const std::string& base) {
    TExplorer model(r.Defaults);
    RunOutlineParse(r, model);
    return dumpModel(model, base);
}

// The main file's folder is searched before the compiler folder, so src/both.inc wins. After the
// compiler folder come its PPI and SOURCES subfolders. Names match in any letter case, and a
// backslash is accepted as a separator. An absolute path needs no main file.
TEST(IncludeLookup, FoldersInOrderAndLetterCase) {
    TempDir dir;
    const std::string main = dir.write("src/main.bas", "");
    const std::string compiler = dir.path() + "/compiler";
    dir.write("compiler/only-here.inc", "");
    dir.write("compiler/PPI/device.inc", "");
    dir.write("compiler/SOURCES/lib.inc", "");
    dir.write("compiler/both.inc", "");
    dir.write("src/both.inc", "");
    dir.write("src/sub/Deep.INC", "");
    EXPECT_EQ(dir.path() + "/src/both.inc", ResolveIncludeFile("both.inc", main, compiler));
    EXPECT_EQ(compiler + "/only-here.inc", ResolveIncludeFile("ONLY-HERE.INC", main, compiler));
    EXPECT_EQ(compiler + "/PPI/device.inc", ResolveIncludeFile("device.inc", main, compiler));
    EXPECT_EQ(compiler + "/SOURCES/lib.inc", ResolveIncludeFile("lib.inc", main, compiler));
    EXPECT_EQ(dir.path() + "/src/sub/Deep.INC", ResolveIncludeFile("sub\\deep.inc", main, ""));
    EXPECT_EQ(dir.path() + "/src/both.inc",
              ResolveIncludeFile(dir.path() + "/src/both.inc", "", ""));
    // A missing file, a blank name, a folder, or an empty compiler folder for a file found only
    // there all resolve to an empty string.
    EXPECT_EQ("", ResolveIncludeFile("missing.inc", main, compiler));
    EXPECT_EQ("", ResolveIncludeFile("lib.inc", main, "")); // no compiler folder known
    EXPECT_EQ("", ResolveIncludeFile("  ", main, compiler));
    EXPECT_EQ("", ResolveIncludeFile("sub", main, compiler)); // a folder is no include
}

// Both functions must agree. CR, LF and CR LF all become CR LF, a last line without an ending gets
// one, and empty text stays empty.
TEST(OutlineText, EveryLineEndsWithCrLf) {
    const struct {
        std::string text, outline;
    } cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\n\nb\r\n", "a\r\n\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outline, OutlineText(c.text)) << c.text;
        EXPECT_EQ(c.outline, MakeOutlineText(c.text)) << c.text;
    }
}

TEST(OutlineGolden, EveryDeclarationForm) {
    const std::string dir = testing_support::testDataDir() + "/explorer/forms";
    explorer_test::expectGolden(dir + "/forms.outline",
                                outlineOf(requestFor(dir + "/forms.bas"), dir));
}

TEST(OutlineGolden, Duplicates) {
    const std::string dir = testing_support::testDataDir() + "/explorer/duplicates";
    explorer_test::expectGolden(dir + "/duplicates.outline",
                                outlineOf(requestFor(dir + "/duplicates.bas"), dir));
}

TEST(OutlineGolden, IncludesCyclesAndMissingFiles) {
    const std::string dir = testing_support::testDataDir() + "/explorer/includes";
    explorer_test::expectGolden(dir + "/main.outline",
                                outlineOf(requestFor(dir + "/main.bas"), dir));
}

TEST(Outline, OpenPagesAreReadInsteadOfDisk) {
    TempDir dir;
    const std::string main = dir.write("main.bas", "INCLUDE \"lib.inc\"\n");
    const std::string lib = dir.write("lib.inc", "DIM onDisk\n");
    TParseRequest r = requestFor(main);
    r.OpenDocuments.push_back({dir.file("other.bas"), "DIM notThis\n"});
    // The open page is named by the upper-cased path of lib.inc, so open pages are matched to
    // includes in any letter case. other.bas is never included, so its text must not appear.
    r.OpenDocuments.push_back({plat::toUpperAscii(lib), "DIM unsaved\n"});
    TExplorer model(r.Defaults);
    RunOutlineParse(r, model);
    std::string dump = dumpModel(model, dir.path());
    EXPECT_NE(std::string::npos, dump.find("unsaved"));
    EXPECT_EQ(std::string::npos, dump.find("onDisk"));
    EXPECT_EQ(std::string::npos, dump.find("notThis"));
}

TEST(Outline, IncludesThatAreNoPlainFilesOrTooLargeAreLeftOut) {
    TempDir dir;
    // A sparse file over the limit (it takes no room on disk): read whole, one of several GB
    // took several times its size in memory.
    const std::string huge = dir.write("huge.inc", "DIM inHuge\n");
    // The file becomes one byte over kSourceReadLimit without being written.
    ASSERT_EQ(truncate(huge.c_str(), off_t(plat::kSourceReadLimit) + 1), 0);
    ASSERT_EQ(mkfifo(dir.file("pipe.inc").c_str(), 0600), 0); // would block the parse for ever
    dir.write("small.inc", "DIM inSmall\n");
    const std::string main = dir.write(
        "main.bas", "INCLUDE \"huge.inc\"\nINCLUDE \"pipe.inc\"\nINCLUDE \"small.inc\"\n");
    TExplorer model(defaults());
    // After skipping the huge file and the pipe, the parse still goes on to small.inc.
    RunOutlineParse(requestFor(main), model);
    const std::string dump = dumpModel(model, dir.path());
    EXPECT_EQ(std::string::npos, dump.find("inHuge"));
    EXPECT_NE(std::string::npos, dump.find("inSmall"));
}

TEST(Outline, IncludeChainsStopAtTheDepthLimit) {
    TempDir dir;
    // Each file declares v<i> and includes the next one, for ten more files than the depth limit
    // allows.
    const int files = kMaxIncludeDepth + 10;
    for (int i = 0; i < files; ++i)
        dir.write("f" + std::to_string(i) + ".inc", "DIM v" + std::to_string(i) + "\nINCLUDE \"f" +
                                                        std::to_string(i + 1) + ".inc\"\n");
    const std::string main = dir.write("main.bas", "INCLUDE \"f0.inc\"\n");
    TExplorer model(defaults());
    TParseOutcome outcome = RunOutlineParse(requestFor(main), model);
    EXPECT_EQ(kMaxIncludeDepth, outcome.IncludesRead);
    std::string dump = dumpModel(model, dir.path());
    // The trailing space keeps, for example, "v1" from matching "v10".
    EXPECT_NE(std::string::npos, dump.find("v" + std::to_string(kMaxIncludeDepth - 1) + " "));
    EXPECT_EQ(std::string::npos, dump.find("v" + std::to_string(kMaxIncludeDepth) + " "));
}

TEST(Outline, RepeatedIncludesStopAtTheFileLimit) {
    // Each file includes the next one twice: without a limit 2^20 files would be read.
    TempDir dir;
    for (int i = 0; i < 20; ++i) {
        std::string next = "\"g" + std::to_string(i + 1) + ".inc\"";
        dir.write("g" + std::to_string(i) + ".inc", "INCLUDE " + next + ", " + next + "\n");
    }
    const std::string main = dir.write("main.bas", "INCLUDE \"g0.inc\"\nDIM last\n");
    TExplorer model(defaults());
    TParseOutcome outcome = RunOutlineParse(requestFor(main), model);
    EXPECT_EQ(kMaxIncludeFiles, outcome.IncludesRead);
    // The main file's own DIM after the include still appears, so reaching the file limit only
    // stops further includes.
    EXPECT_NE(std::string::npos, dumpModel(model, dir.path()).find("last kind=7"));
}

// A source without a DEVICE line gets 16F84 from the shipped descriptions. The 16F84 description
// has 16 registers, which become the children of the device node.
TEST(Outline, DefaultAndDeclaredDevice) {
    TempDir dir;
    const std::string plain = dir.write("plain.bas", "DIM x\n");
    TExplorer m1(defaults());
    RunOutlineParse(requestFor(plain), m1);
    EXPECT_EQ("16F84", m1.Device);
    EXPECT_FALSE(m1.SourceDeclaresDevice);
    ASSERT_NE(nullptr, m1.DeviceNode());
    EXPECT_EQ(16, m1.DeviceNode()->ChildCount()); // the registers of the shipped 16F84
    EXPECT_EQ(1, m1.Core);

    // The lower-case device name is stored upper-cased. Its node becomes the root's first child,
    // and it brings 16F877 registers such as TRISC.
    const std::string declared = dir.write("declared.bas", "device = 16f877\nDIM LED AS PORTB.1\n");
    TExplorer m2(defaults());
    RunOutlineParse(requestFor(declared), m2);
    EXPECT_EQ("16F877", m2.Device);
    EXPECT_TRUE(m2.SourceDeclaresDevice);
    EXPECT_EQ("16F877", m2.DeviceNode()->Name);
    EXPECT_EQ(m2.Root().Child(0), m2.DeviceNode());
    EXPECT_GT(m2.DeviceNode()->ChildCount(), 16);
    EXPECT_EQ(ExplorerKind::Alias, m2.KindOf("LED"));
    EXPECT_EQ(ExplorerKind::Register, m2.KindOf("TRISC"));

    // No description for the device: the default device's registers stay.
    const std::string unknown = dir.write("unknown.bas", "DEVICE 16F999\n");
    TExplorer m3(defaults());
    RunOutlineParse(requestFor(unknown), m3);
    EXPECT_EQ("16F84", m3.Device);
    EXPECT_TRUE(m3.SourceDeclaresDevice);
    EXPECT_EQ(16, m3.DeviceNode()->ChildCount());
}

// The description has registers but no bit names. The bit-name file in the plugin folder's
// CompilerBitnames folder supplies Z and a field over all eight bits.
TEST(Outline, BitNameFileWhenTheDescriptionHasNone) {
    TempDir dir;
    dir.write("inc/ppi/P16X1.ppi", "[REGSTART]\nSTATUS EQU 0X0003\nPORTB EQU 0X0006\n[REGEND]\n"
                                   "[INFOSTART]\nCORE = 12\n[INFOEND]\n");
    dir.write("plugin/CompilerBitnames/P16X1.bnf", "** BITNAMES **\nZ = STATUS.2, \"zero\"\n"
                                                   "Pins = \"All pins\", [0..7]\n");
    const std::string main = dir.write("main.bas", "DEVICE 16X1\nSYMBOL Z = STATUS.2\n");
    TParseRequest r = requestFor(main);
    r.IncludePath = dir.path() + "/inc";
    r.PluginFolder = dir.path() + "/plugin";
    TExplorer model(r.Defaults);
    TParseOutcome outcome = RunOutlineParse(r, model);
    EXPECT_TRUE(outcome.BitNamesFound);
    EXPECT_EQ(0, model.Core);
    // STATUS and PORTB are the children, in the description's order, so Child(0) is STATUS.
    ASSERT_EQ(2, model.DeviceNode()->ChildCount());
    const TExplorerItem* status = model.DeviceNode()->Child(0);
    ASSERT_NE(nullptr, status->Sfr().Bit(2));
    EXPECT_EQ("Z", status->Sfr().Bit(2)->Names[0].Name);
    EXPECT_EQ(ExplorerKind::BitName, model.KindOf("Z"));
}

TEST(Outline, CancelledParseSaysSo) {
    // The cancel flag is set before the parse starts, so the parse reports Cancelled even though
    // the file does not exist.
    std::atomic<bool> cancel{true};
    TExplorer model(defaults());
    TParseRequest r;
    r.FileName = "/nowhere/main.bas";
    r.Text = "DIM a\n";
    EXPECT_TRUE(RunOutlineParse(r, model, &cancel).Cancelled);
}

TEST(TindralThread, BuildsTheModelAtIdlePriority) {
    TempDir dir;
    TParseRequest r = requestFor(dir.write("main.bas", "DIM a\n"));
    std::promise<bool> idle;
    // BeforeParse runs on the parse thread, so the priority it records is that thread's own.
    r.BeforeParse = [&idle] { idle.set_value(plat::currentThreadHasIdlePriority()); };
    std::promise<void> done;
    TTindralThread thread(std::move(r));
    thread.Start([&done] { done.set_value(); });
    ASSERT_EQ(std::future_status::ready, done.get_future().wait_for(std::chrono::seconds(30)));
    EXPECT_TRUE(idle.get_future().get());
    EXPECT_TRUE(thread.Finished());
    std::unique_ptr<TExplorer> model = thread.TakeModel();
    ASSERT_NE(nullptr, model);
    // Root child 4 is the node that holds variables. The DIM must appear there.
    const TExplorerItem* vars = model->Root().Child(4);
    ASSERT_EQ(1, vars->ChildCount());
    EXPECT_EQ("a", vars->Child(0)->Name);
    EXPECT_EQ(0, model->KindOf("a")); // the index went with the parse
    // TakeModel hands the model over once. The second call gets nothing.
    EXPECT_EQ(nullptr, thread.TakeModel());
}

TEST(TindralThread, StoppedParseHasNoModel) {
    TParseRequest r;
    r.FileName = "/nowhere/main.bas";
    r.Text = "DIM a\n";
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The parse waits here until the gate opens, so the restart request is sure to arrive while
    // the parse is running.
    r.BeforeParse = [opened] { opened.wait(); };
    TTindralThread thread(std::move(r));
    thread.Start({});
    thread.RequestRestart();
    EXPECT_TRUE(thread.RestartRequested());
    gate.set_value();
    thread.Wait();
    EXPECT_TRUE(thread.Finished());
    // A parse that ended with a restart pending yields no model.
    EXPECT_EQ(nullptr, thread.TakeModel());
}

TEST(TindralThread, DestroyingARunningThreadStopsIt) {
    TParseRequest r;
    r.FileName = "/nowhere/main.bas";
    // Two million characters keep the parse busy when the thread object is destroyed.
    r.Text = std::string(2000000, 'x') + "\n";
    auto thread = std::make_unique<TTindralThread>(std::move(r));
    thread->Start({});
    thread.reset(); // must not hang or crash
    SUCCEED();
}

// The owner's thread: completions posted by parse threads wait here until the test runs them.
class PostQueue {
public:
    // Called from parse threads: it queues the completion under the lock and wakes runOne.
    TParseControl::TPost poster() {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(f));
            m_cv.notify_all();
        };
    }
    /// Runs one posted function; false when none arrived in time.
    bool runOne(std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::function<void()> f;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_cv.wait_for(lock, timeout, [this] { return !m_queue.empty(); }))
                return false;
            f = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // f runs after the lock is released, so a function that posts again does not wait on a
        // mutex this thread still holds.
        f();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
};

struct Scheduler {
    PostQueue queue;
    TParseControl control{queue.poster()};
    std::string text = "DIM first\n";
    // hold is used by one request only and then reset, so every later parse runs without waiting.
    std::shared_future<void> hold; // the next parse waits for it when set
    std::vector<std::string> results;
    int clears = 0;

    Scheduler() {
        control.OnMakeRequest = [this] {
            TParseRequest r;
            r.FileName = "/nowhere/main.bas";
            // The text is copied when the request is made. Edits after that point do not reach the
            // parse already started.
            r.Text = text; // copied now, on the owner's thread
            if (hold.valid()) {
                r.BeforeParse = [h = hold] { h.wait(); };
                hold = {};
            }
            return std::optional<TParseRequest>(std::move(r));
        };
        control.OnResult = [this](std::unique_ptr<TExplorer> model, const std::string&) {
            // Records the name of the first variable, or an empty string when there is none.
            const TExplorerItem* vars = model->Root().Child(4);
            results.push_back(vars->ChildCount() ? vars->Child(0)->Name : "");
        };
        control.OnClear = [this] { ++clears; };
    }
};

TEST(ParseControl, OneParseOneResult) {
    Scheduler s;
    s.control.RequestParse();
    EXPECT_TRUE(s.control.Running());
    ASSERT_TRUE(s.queue.runOne());
    EXPECT_FALSE(s.control.Running());
    EXPECT_EQ(std::vector<std::string>{"first"}, s.results);
    // The completed flag is cleared once it has been read.
    EXPECT_TRUE(s.control.TakeParseCompleted());
    EXPECT_FALSE(s.control.TakeParseCompleted());
    EXPECT_EQ(0, s.clears);
}

// Requests made while a parse runs start nothing new; at most one restart is remembered.
TEST(ParseControl, TypingDuringAParseGivesExactlyOneNewParse) {
    Scheduler s;
    std::promise<void> gate;
    s.hold = gate.get_future().share();
    s.control.RequestParse();
    // Three edits while the first parse is held.
    for (const char* t : {"DIM second\n", "DIM third\n", "DIM fourth\n"}) {
        s.text = t;
        s.control.RequestParse();
    }
    EXPECT_EQ(1, s.control.ParsesStarted());
    gate.set_value();
    // The first parse's result is dropped because newer text exists. One restart begins with the
    // latest text, "fourth".
    ASSERT_TRUE(s.queue.runOne()); // the first parse ends: dropped, one restart
    EXPECT_TRUE(s.results.empty());
    EXPECT_EQ(2, s.control.ParsesStarted());
    ASSERT_TRUE(s.queue.runOne());
    EXPECT_EQ(std::vector<std::string>{"fourth"}, s.results);
    EXPECT_EQ(2, s.control.ParsesStarted());
    // With a zero timeout this shows that nothing else was posted.
    EXPECT_FALSE(s.queue.runOne(std::chrono::seconds(0)));
}

TEST(ParseControl, ClearFirstRunsBeforeTheParse) {
    Scheduler s;
    // Passing true calls OnClear at once, before the parse starts. A plain request does not clear.
    s.control.RequestParse(true);
    EXPECT_EQ(1, s.clears);
    ASSERT_TRUE(s.queue.runOne());
    s.control.RequestParse();
    ASSERT_TRUE(s.queue.runOne());
    EXPECT_EQ(1, s.clears);
}

TEST(ParseControl, NoDocumentNoParse) {
    Scheduler s;
    // An empty request means there is no document, so no parse starts and Running stays false.
    s.control.OnMakeRequest = [] { return std::optional<TParseRequest>(); };
    s.control.RequestParse();
    EXPECT_FALSE(s.control.Running());
    EXPECT_EQ(0, s.control.ParsesStarted());
}

TEST(ParseControl, ClosingWaitsAndNeverRestarts) {
    Scheduler s;
    std::promise<void> gate;
    s.hold = gate.get_future().share();
    s.control.RequestParse();
    s.control.RequestParse();
    // The gate opens 50 ms later from another thread. Close has to wait until then, because the
    // parse is held.
    auto opener = std::async(std::launch::async, [&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.set_value();
    });
    s.control.Close();
    EXPECT_FALSE(s.control.Running());
    // The completion the parse posted finds nothing to do.
    ASSERT_TRUE(s.queue.runOne());
    EXPECT_TRUE(s.results.empty());
    // The restart queued by the second request never starts once Close has run.
    EXPECT_EQ(1, s.control.ParsesStarted());
    // Requests after Close start nothing.
    s.control.RequestParse();
    EXPECT_FALSE(s.control.Running());
}

TEST(ParseControl, CompletionAfterTheControlHasGoneIsIgnored) {
    // The queue is declared before the control, so it outlives it. Running the completion after
    // the control is gone must not touch the control.
    PostQueue queue;
    {
        TParseControl control(queue.poster());
        control.OnMakeRequest = [] {
            TParseRequest r;
            r.FileName = "/nowhere/main.bas";
            r.Text = "DIM a\n";
            return std::optional<TParseRequest>(std::move(r));
        };
        control.RequestParse();
    }
    ASSERT_TRUE(queue.runOne());
}

} // namespace
