// The page rules on the page list itself, without a window: real files on disk, a host that
// answers the questions and file choices from a table, and a listener that records what the
// window would be told.

#include "TestSupport.h"
#include "options/cEditorOptions.h"
#include "platform/FileInfo.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cPageList.h"

#include <csignal>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::slurp;
using testing_support::TempDir;

namespace {

/// Answers from tables; a question, choice or error nobody expected fails the test.
struct TableHost : TPageHost {
    std::deque<TPageAnswer> answers;
    std::vector<std::string> questions;
    std::vector<TPageQuestionKind> kinds;
    std::vector<bool> cancelOffered;
    std::deque<std::vector<std::string>> openChoices;
    std::deque<std::optional<TSaveChoice>> saveChoices;
    std::vector<std::string> suggested;
    std::vector<std::string> errors;
    bool errorsExpected = false;
    int stores = 0;
    /// The page shown when each question was asked.
    std::vector<std::string> shownWhenAsked;
    const TPageList* list = nullptr;

    TPageAnswer Ask(const TPageQuestion& q) override {
        questions.push_back(q.Text);
        kinds.push_back(q.Kind);
        cancelOffered.push_back(q.CanCancel);
        shownWhenAsked.push_back(list ? list->ActiveFileName() : std::string());
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << q.Text;
            return TPageAnswer::Cancel;
        }
        TPageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> ChooseFilesToOpen(const std::string&) override {
        if (openChoices.empty())
            return {};
        auto a = openChoices.front();
        openChoices.pop_front();
        return a;
    }
    std::optional<TSaveChoice> ChooseSaveName(const std::string&,
                                              const std::string& name) override {
        suggested.push_back(name);
        if (saveChoices.empty()) {
            ADD_FAILURE() << "unexpected save dialog for " << name;
            return std::nullopt;
        }
        auto a = saveChoices.front();
        saveChoices.pop_front();
        return a;
    }
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        if (!errorsExpected)
            ADD_FAILURE() << "unexpected error: " << text;
    }
    TLocalDate Today() override { return {2024, "02/03/2024"}; }
    void StorePageState() override { ++stores; }
};

/// What the window would be told, one line per notification.
struct Recorder : TPageListener {
    std::vector<std::string> events;
    static std::string name(const TFileItem* p) {
        return p ? plat::extractFileName(p->FileName) : std::string("none");
    }
    void PageAdded(TFileItem& p, int i) override {
        events.push_back("added " + name(&p) + " " + std::to_string(i));
    }
    void PageRemoved(TFileItem& p, int i) override {
        events.push_back("removed " + name(&p) + " " + std::to_string(i));
    }
    void PageActivated(TFileItem* p) override { events.push_back("shown " + name(p)); }
    void PageModifiedChanged(TFileItem& p) override {
        events.push_back(std::string(p.Modified() ? "modified " : "unmodified ") + name(&p));
    }
    void PageRenamed(TFileItem& p) override { events.push_back("renamed " + name(&p)); }
    void PageTextReplaced(TFileItem& p) override { events.push_back("replaced " + name(&p)); }
    void PageHistoryChanged() override {}
    size_t count(const std::string& e) const {
        return size_t(std::count(events.begin(), events.end(), e));
    }
};

/// Makes writes of more than `limit` bytes fail, also for root, while alive.
struct FileSizeLimit {
    rlimit old{};
    explicit FileSizeLimit(rlim_t limit) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit r = old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

/// Runs as an unprivileged user while alive, so that file permissions bind (the tests may run
/// as root). Nothing changes for a test that does not run as root.
struct AsOtherUser {
    bool switched = false;
    AsOtherUser() { switched = geteuid() == 0 && seteuid(65534) == 0; }
    ~AsOtherUser() {
        if (switched && seteuid(0) != 0)
            std::abort();
    }
};

/// A folder that other users may enter (the test's own temporary folders are private).
struct OpenFolder {
    std::string path;
    OpenFolder() {
        char name[] = "/tmp/torvex-pages-XXXXXX";
        if (mkdtemp(name))
            path = name;
        chmod(path.c_str(), 0755);
    }
    ~OpenFolder() { plat::removeTree(path); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string f = path + "/" + name;
        EXPECT_TRUE(plat::writeFile(f, bytes));
        return f;
    }
};

/// A page the user typed into.
void type(TFileItem& page, const std::string& text) {
    auto& t = static_cast<TBytesText&>(page.Text());
    t.Replace(std::string(t.View()) + text);
}

class PageList : public ::testing::Test {
protected:
    PageList() : pages(host, settings) {
        host.list = &pages;
        pages.AddListener(&rec);
    }
    TempDir t;
    TEditorSettings settings;
    TableHost host;
    TPageList pages;
    Recorder rec;
};

} // namespace

TEST_F(PageList, NewPagesAreUntitledWithTheHeader) {
    TFileItem& a = pages.New();
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(a.FileName, "Untitled.bas");
    const std::string text(a.Text().View());
    EXPECT_EQ(text.substr(0, 6), "'*****");
    EXPECT_NE(text.find("'*  Name    : UNTITLED.BAS "), std::string::npos);
    EXPECT_NE(text.find("Copyright (c) 2024 "), std::string::npos);
    EXPECT_NE(text.find("'*  Date    : 02/03/2024 "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n"); // the empty eleventh line
    EXPECT_EQ(a.CaretY, 11);
    EXPECT_EQ(a.CaretX, 1);
    EXPECT_FALSE(a.Modified());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"added Untitled.bas 0", "shown Untitled.bas"}));

    // Several pages may carry the name at once; without the option they start empty.
    settings.HeaderAuto = false;
    TFileItem& b = pages.New();
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages.Active(), &b);
    EXPECT_EQ(b.FileName, "Untitled.bas");
    EXPECT_EQ(b.Text().View(), "");
}

TEST_F(PageList, OpeningAFileShowsItsPageOnce) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\n");
    ASSERT_NE(pages.Open(a), nullptr);
    ASSERT_NE(pages.Open(b), nullptr);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"added a.bas 0", "shown a.bas", "added b.bas 1",
                                                    "shown b.bas"}));
    EXPECT_EQ(pages.Active()->Text().View(), "' b\r\n"); // line ends become CR LF
    EXPECT_EQ(pages.FileHistory().Items(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(pages.PageHistory().BackList(), (std::vector<std::string>{a}));

    // A file that is open only activates its page; the file history stays as it was.
    rec.events.clear();
    EXPECT_EQ(pages.Open(a), pages.At(0));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"shown a.bas"}));
    EXPECT_EQ(pages.FileHistory().Items(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(pages.Count(), 2);

    // A name that is not there opens as an empty page of that name, with the header.
    TFileItem* c = pages.Open(t.file("sub/../c.bas"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FileName, t.file("c.bas"));
    EXPECT_EQ(c->CaretY, 11);
    EXPECT_FALSE(plat::fileExists(t.file("c.bas")));
    EXPECT_EQ(pages.OpenIfExists(t.file("d.bas")), nullptr);
    EXPECT_EQ(pages.Open("  "), nullptr);
    EXPECT_EQ(pages.Count(), 3);

    // The open dialog: several files, each opened once, and the folder remembered.
    host.openChoices.push_back({a, t.write("e.bas", "' e\r\n")});
    rec.events.clear();
    pages.OpenChosenFiles();
    EXPECT_EQ(pages.Count(), 4);
    EXPECT_EQ(pages.ActiveFileName(), t.file("e.bas"));
    EXPECT_EQ(rec.count("shown e.bas"), 1u);
    EXPECT_EQ(rec.count("shown a.bas"), 0u);
    EXPECT_EQ(pages.OpenFolder, t.path());
}

TEST_F(PageList, AnUnreadableFileOpensNoPage) {
    OpenFolder folder;
    const std::string secret = folder.write("secret.bas", "' keep me\r\n");
    chmod(secret.c_str(), 0200);
    host.errorsExpected = true;
    pages.New();
    {
        AsOtherUser other;
        if (!other.switched && geteuid() == 0)
            GTEST_SKIP() << "cannot take another user's identity";
        EXPECT_EQ(pages.Open(secret), nullptr);
        host.openChoices.push_back({secret});
        pages.OpenChosenFiles();
        pages.DropFiles({secret});
        pages.OpenRecent(secret);
    }
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.ActiveFileName(), "Untitled.bas");
    ASSERT_EQ(host.errors.size(), 4u);
    for (const std::string& e : host.errors)
        EXPECT_EQ(e, "Unable to open " + secret + ":\n" + std::strerror(EACCES));
    EXPECT_TRUE(pages.FileHistory().Items().empty());

    // Nor does a name in the reopen list, at start-up.
    TSettingsStore store(t.file("settings.conf"));
    store.WriteString(SettingsKey("FileItems"), "0", secret);
    store.WriteString(SettingsKey("Editor"), "LastFile", secret);
    TableHost host2;
    host2.errorsExpected = true;
    TPageList second(host2, settings);
    {
        AsOtherUser other;
        second.LoadFromSettings(store, {});
        second.FirstShow();
    }
    EXPECT_EQ(second.Count(), 1);
    EXPECT_EQ(second.ActiveFileName(), "Untitled.bas");
    EXPECT_EQ(host2.errors.size(), 1u);
    chmod(secret.c_str(), 0600);
    EXPECT_EQ(slurp(secret), "' keep me\r\n");
}

TEST_F(PageList, APageWhoseFileBecameUnreadableKeepsItsText) {
    OpenFolder folder;
    const std::string a = folder.write("a.bas", "' a\r\n");
    TFileItem* page = pages.Open(a);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(plat::writeFileAtomic(a, "' a, second\r\n"));
    chmod(a.c_str(), 0200);
    host.errorsExpected = true;
    {
        AsOtherUser other;
        if (!other.switched && geteuid() == 0)
            GTEST_SKIP() << "cannot take another user's identity";
        pages.AppActivated();
        // Said once; the same version is not tried again.
        pages.AppActivated();
    }
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].rfind("Unable to reload " + a + ":\n", 0), 0u);
    EXPECT_EQ(page->Text().View(), "' a\r\n");
    EXPECT_EQ(rec.count("replaced a.bas"), 0u);
}

TEST_F(PageList, SavingFollowsTheFileItGoesTo) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string ro = t.write("ro.bas", "' ro\r\n");
    chmod(ro.c_str(), 0444); // no write bit: read-only for root as well
    struct Case {
        const char* what;
        std::function<TFileItem*()> page;
        std::optional<TSaveChoice> choice; ///< nullopt: no dialog expected
        bool saved;
        std::string savedAs; ///< the file the page ends up with
    };
    const std::vector<Case> cases = {
        {"a named page is written in place", [&] { return pages.Open(a); }, std::nullopt, true, a},
        {"an untitled page asks for a name; the filter gives the extension",
         [&] { return &pages.New(); }, TSaveChoice{t.file("inc"), 2}, true, t.file("inc.inc")},
        {"the save dialog cancelled", [&] { return &pages.New(); }, TSaveChoice{"", 1}, false,
         "Untitled.bas"},
        {"a read-only file is saved under a new name", [&] { return pages.Open(ro); },
         TSaveChoice{t.file("copy.bas"), 1}, true, t.file("copy.bas")},
        {"\"Any File\" gives the default extension", [&] { return &pages.New(); },
         TSaveChoice{t.file("any"), 7}, true, t.file("any.bas")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFileItem* page = c.page();
        type(*page, "x = 1\r\n");
        if (c.choice)
            host.saveChoices.push_back(c.choice);
        EXPECT_EQ(pages.Save(page), c.saved);
        EXPECT_EQ(page->FileName, c.savedAs);
        EXPECT_EQ(page->Modified(), !c.saved);
        EXPECT_TRUE(host.saveChoices.empty());
        if (c.saved) {
            EXPECT_EQ(slurp(c.savedAs), std::string(page->Text().View()));
            EXPECT_EQ(pages.FileHistory().Items().front(), c.savedAs);
        }
    }
    EXPECT_EQ(slurp(ro), "' ro\r\n");
    EXPECT_EQ(host.suggested, (std::vector<std::string>{"Untitled", "Untitled", "ro", "Untitled"}));
    EXPECT_EQ(rec.count("renamed inc.inc"), 1u);
}

TEST_F(PageList, AFailedSaveIsSaidOnceAndKeepsThePage) {
    const std::string old = "' old\r\n";
    const std::string a = t.write("a.bas", old);
    TFileItem* page = pages.Open(a);
    type(*page, std::string(20000, 'x') + "\r\n");
    host.errorsExpected = true;
    {
        FileSizeLimit limit(4096); // binds root too: the write itself fails
        EXPECT_FALSE(pages.Save(page));
        EXPECT_FALSE(pages.SaveAll());
        // Closing asks; Yes saves, the save fails, so the page stays.
        host.answers = {TPageAnswer::Yes};
        EXPECT_FALSE(pages.Close(page));
    }
    ASSERT_EQ(host.errors.size(), 3u);
    EXPECT_EQ(host.errors[0].rfind("Unable to save " + a + ":\n", 0), 0u);
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_TRUE(page->Modified());
    EXPECT_EQ(slurp(a), old);

    // Saving under a name below a file fails and keeps the old name.
    const std::string blocker = t.write("plain.txt", "x");
    host.saveChoices.push_back(TSaveChoice{blocker + "/new.bas", 1});
    EXPECT_FALSE(pages.SaveAs(page));
    EXPECT_EQ(page->FileName, a);
    EXPECT_EQ(host.errors.size(), 4u);

    // Once the write succeeds, the page is saved.
    EXPECT_TRUE(pages.Save(page));
    EXPECT_FALSE(page->Modified());
    EXPECT_EQ(slurp(a), std::string(page->Text().View()));
}

TEST_F(PageList, SaveAllWritesEveryNamedPageAndNamesModifiedUntitledOnes) {
    const std::string a = t.write("a.bas", "' a\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    pages.Open(a);
    TFileItem* pb = pages.Open(b);
    pages.New();                // unmodified: not saved
    TFileItem& u = pages.New(); // modified: asks a name
    type(*pb, "x\r\n");
    type(u, "y\r\n");
    host.saveChoices.push_back(TSaveChoice{t.file("u.bas"), 1});
    EXPECT_TRUE(pages.SaveAll());
    EXPECT_EQ(slurp(a), "' a\r\n"); // written although unchanged
    EXPECT_EQ(slurp(b), "' b\r\nx\r\n");
    EXPECT_EQ(u.FileName, t.file("u.bas"));
    EXPECT_EQ(pages.Count(), 4);

    // A cancelled name stops the loop.
    TFileItem& v = pages.New();
    type(v, "z\r\n");
    host.saveChoices.push_back(std::nullopt);
    EXPECT_FALSE(pages.SaveAll());
    EXPECT_TRUE(v.Modified());
}

TEST_F(PageList, ClosingAsksAboutChangesAndLeavesAPage) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    const std::string c = t.write("c.bas", "' c\r\n");
    TFileItem* pa = pages.Open(a);
    pages.Open(b);
    TFileItem* pc = pages.Open(c);
    type(*pa, "' changed a\r\n");
    type(*pc, "' changed c\r\n");
    pages.ActivateByName(b);

    // Another page: No discards its changes; the active page stays active.
    host.answers = {TPageAnswer::No};
    EXPECT_TRUE(pages.Close(pa));
    EXPECT_EQ(host.questions.back(), "Do you want to save the changes made to a.bas?");
    EXPECT_TRUE(host.cancelOffered.back());
    EXPECT_EQ(pages.ActiveFileName(), b);
    EXPECT_EQ(slurp(a), "' a\r\n");
    EXPECT_EQ(pages.ClosedFiles(), (std::vector<std::string>{a}));

    // Close all: c is shown before it is asked about; Cancel stops the closing.
    rec.events.clear();
    host.answers = {TPageAnswer::Cancel};
    EXPECT_FALSE(pages.CloseAll(true));
    EXPECT_EQ(host.shownWhenAsked.back(), c);
    EXPECT_EQ(rec.count("shown c.bas"), 1u);
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.ClosedFiles(), (std::vector<std::string>{b}));

    // Yes saves; the last page closed leaves a new untitled one.
    host.answers = {TPageAnswer::Yes};
    EXPECT_TRUE(pages.Close(pc));
    EXPECT_EQ(slurp(c), "' c\r\n' changed c\r\n");
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.ActiveFileName(), "Untitled.bas");
    EXPECT_EQ(rec.events.back(), "shown Untitled.bas");

    // Shutdown: the files open then are remembered in tab order, with the active one.
    pages.Open(a);
    pages.Open(b);
    pages.ActivateByName(a);
    EXPECT_TRUE(pages.CloseForShutdown());
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(rec.events.back(), "shown none");
    TSettingsStore store(t.file("settings.conf"));
    pages.SaveToSettings(store);
    EXPECT_EQ(store.ReadString(SettingsKey("FileItems"), "0"), "Untitled.bas");
    EXPECT_EQ(store.ReadString(SettingsKey("FileItems"), "2"), b);
    EXPECT_EQ(store.ReadString(SettingsKey("Editor"), "LastFile"), a);
}

TEST_F(PageList, ClosingTheActivePageShowsTheOneBeforeIt) {
    std::vector<TFileItem*> p;
    for (const char* name : {"a.bas", "b.bas", "c.bas"})
        p.push_back(pages.Open(t.write(name, "x\r\n")));
    pages.ActivateIndex(1);
    EXPECT_TRUE(pages.Close(p[1]));
    EXPECT_EQ(pages.ActiveFileName(), t.file("a.bas"));
    EXPECT_TRUE(pages.Close(p[0])); // the first one: the new first becomes active
    EXPECT_EQ(pages.ActiveFileName(), t.file("c.bas"));
    pages.CloseAllCommand();
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.ActiveFileName(), "Untitled.bas");
}

TEST_F(PageList, ReloadingFilesChangedOnDisk) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    TFileItem* pb = pages.Open(b);
    TFileItem* pa = pages.Open(a);

    // Without unsaved changes a page is reloaded without asking (the option is off).
    ASSERT_TRUE(plat::writeFileAtomic(a, "' a, second\r\n"));
    ASSERT_TRUE(plat::writeFileAtomic(b, "' b, second\r\n"));
    pages.AppActivated();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(pa->Text().View(), "' a, second\r\n");
    EXPECT_EQ(pb->Text().View(), "' b, second\r\n");
    EXPECT_FALSE(pa->Modified());
    EXPECT_EQ(rec.count("replaced a.bas"), 1u);
    EXPECT_EQ(rec.count("replaced b.bas"), 1u);

    // With unsaved changes it asks; No keeps the text and asks again next time.
    type(*pa, "x = 1\r\n");
    ASSERT_TRUE(plat::writeFileAtomic(a, "' a, third\r\n"));
    host.answers = {TPageAnswer::No, TPageAnswer::Cancel, TPageAnswer::Yes};
    pages.AppActivated();
    EXPECT_EQ(host.kinds.back(), TPageQuestionKind::Reload);
    EXPECT_EQ(host.questions.back(),
              "The date or time stamp for " + a +
                  " has changed. Reload?\n\nThe page has changes that are not saved; reloading "
                  "discards them.");
    EXPECT_FALSE(host.cancelOffered.back());
    EXPECT_TRUE(pa->Modified());
    pages.AppActivated(); // a question that could not be put is no permission either
    EXPECT_TRUE(pa->Modified());
    pages.AppActivated();
    EXPECT_EQ(host.questions.size(), 3u);
    EXPECT_EQ(pa->Text().View(), "' a, third\r\n");
    EXPECT_FALSE(pa->Modified());
    // The reload is one step of the undo history: the lost text comes back.
    ASSERT_TRUE(static_cast<TBytesText&>(pa->Text()).Undo());
    EXPECT_EQ(pa->Text().View(), "' a, second\r\nx = 1\r\n");

    // With the option on even an unchanged page asks, also when it comes to be shown.
    settings.FileChangePrompt = true;
    ASSERT_TRUE(plat::writeFileAtomic(b, "' b, third\r\n"));
    host.answers = {TPageAnswer::No};
    pages.ActivateByName(b);
    EXPECT_EQ(host.questions.size(), 4u);
    EXPECT_EQ(pb->Text().View(), "' b, second\r\n");
    EXPECT_EQ(pages.ActiveFileName(), b);
}

TEST_F(PageList, DroppedFilesTheRecentListAndThePageHistory) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    const std::string c = t.write("c.bas", "' c\r\n");
    pages.New();
    pages.Open(a);
    // Dropping b, a folder, a missing file and the open a: only b is added; a is not shown.
    rec.events.clear();
    pages.DropFiles({b, t.path(), t.file("gone.bas"), a});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"added b.bas 2", "shown b.bas"}));
    EXPECT_EQ(pages.FileHistory().Items().front(), b);

    pages.Open(c);
    pages.Back();
    EXPECT_EQ(pages.ActiveFileName(), b);
    pages.Back();
    EXPECT_EQ(pages.ActiveFileName(), a);
    pages.Forward();
    pages.Forward();
    EXPECT_EQ(pages.ActiveFileName(), c);
    EXPECT_FALSE(pages.PageHistory().CanForward());

    // Going back to a closed page opens its file again.
    pages.Close(pages.Active());
    EXPECT_EQ(pages.ActiveFileName(), b);
    pages.Back();
    EXPECT_EQ(pages.ActiveFileName(), c);

    // The recent list: a file that is gone does nothing; an open one is activated and its
    // page information read again.
    const int count = pages.Count();
    pages.OpenRecent(t.file("gone.bas"));
    EXPECT_EQ(pages.Count(), count);
    rec.events.clear();
    t.write("a.zni", "[Environment]\r\nCaretY=5\r\n");
    pages.OpenRecent(a);
    EXPECT_EQ(pages.ActiveFileName(), a);
    EXPECT_EQ(pages.Active()->CaretY, 5);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"shown a.bas"}));
}

TEST_F(PageList, StartUpReopensTheFilesOfTheLastSession) {
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    const std::string d = t.write("d.bas", "' d\r\n");
    t.write("b.zni", "[Environment]\r\nCaretY=2\r\n");
    TSettingsStore store(t.file("settings.conf"));
    WriteFileItems(store, {"Untitled.bas", a, t.file("gone.bas"), b, "relative.bas"});
    store.WriteString(SettingsKey("Editor"), "LastFile", b);
    store.WriteString(SettingsKey("FileHistory"), "1", d);

    struct Case {
        const char* what;
        bool openLast;
        std::vector<std::string> arguments;
        std::vector<std::string> files; ///< the pages afterwards
        std::string active;
    };
    const std::vector<Case> cases = {
        {"the last session", true, {}, {a, b}, b},
        {"and the command-line file", true, {"  " + d + " "}, {a, b, d}, d},
        {"without the option", false, {}, {"Untitled.bas"}, "Untitled.bas"},
        {"a command-line file that is gone", true, {t.file("gone.bas")}, {a, b}, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.OpenLastFile = c.openLast;
        TableHost h;
        Recorder r;
        TPageList list(h, settings);
        list.AddListener(&r);
        list.LoadFromSettings(store, c.arguments);
        list.FirstShow();
        std::vector<std::string> files;
        for (int i = 0; i < list.Count(); ++i)
            files.push_back(list.At(i)->FileName);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(list.ActiveFileName(), c.active);
        // The active page is shown once, with its page information read.
        EXPECT_EQ(r.count("shown " + plat::extractFileName(c.active)), 1u);
        if (c.active == b) {
            EXPECT_EQ(list.Active()->CaretY, 2);
        }
    }

    // The first run: nothing has been written yet, and the file named on the command line is
    // the page shown (without one, the first showing makes a new page).
    TSettingsStore empty(t.file("first-run.conf"));
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "first run with a file" : "first run without a file");
        TableHost h;
        TPageList list(h, settings);
        list.LoadFromSettings(empty,
                              withFile ? std::vector<std::string>{d} : std::vector<std::string>{});
        list.FirstShow();
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.ActiveFileName(), withFile ? d : "Untitled.bas");
    }
}

TEST_F(PageList, AFileThatIsNoPlainFileOrTooLargeOpensNoPageAndSaysWhy) {
    OpenFolder folder;
    const std::string fifo = folder.path + "/pipe.bas";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // an ordinary read would wait for ever
    const std::string huge = folder.write("huge.bas", "' big\r\n");
    ASSERT_EQ(truncate(huge.c_str(), off_t(plat::kSourceReadLimit) + 1), 0);
    host.errorsExpected = true;
    pages.New();
    EXPECT_EQ(pages.Open(fifo), nullptr);
    EXPECT_EQ(pages.Open(huge), nullptr);
    EXPECT_EQ(pages.Count(), 1);
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0], "Unable to open " + fifo + ":\n" + fifo + " is not a regular file");
    EXPECT_EQ(host.errors[1], "Unable to open " + huge + ":\n" + huge + " is larger than 64 MB");
}

TEST_F(PageList, SavingAPageOpenedThroughALinkKeepsTheLink) {
    const std::string real = t.write("projects/real.bas", "' old\r\n");
    const std::string link = t.file("link.bas");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    TFileItem* page = pages.Open(link);
    ASSERT_NE(page, nullptr);
    type(*page, "' new\r\n");
    EXPECT_TRUE(pages.Save(page));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the save replaced the link with a file";
    EXPECT_EQ(slurp(real), std::string(page->Text().View()));
    EXPECT_EQ(slurp(link), slurp(real));
}
