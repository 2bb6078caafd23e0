// The document pages on a real main window (offscreen) with real files.

#include "QtTestSupport.h"
#include "TestSupport.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <Qsci/qsciscintilla.h>
#include <csignal>
#include <deque>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::qtApp;
using testing_support::slurp;
using testing_support::TempDir;

namespace {

using Sci = QsciScintillaBase;

/// A main window whose file dialogs are answered by the test.
class TestForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers; ///< "" cancels
    int saveDialogs = 0;
    QString lastSuggested;

    QStringList ExecuteOpenDialog() override {
        if (openAnswers.empty())
            return {};
        QStringList a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    QString ExecuteSaveDialog(const QString& suggested, int& /*filterIndex*/) override {
        ++saveDialogs;
        lastSuggested = suggested;
        if (saveAnswers.empty())
            return {};
        QString a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
};

/// Outside a Prompts scope every box is unexpected: it fails the test and counts as Cancel.
void failOnMessageBoxes() {
    SetMessageDialogHandler([](const QString& text, TMsgDlgType, unsigned) {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
        return int(mrCancel);
    });
}

/// Answers the message boxes in order and records their texts; an unexpected box is cancelled.
struct Prompts {
    std::deque<int> answers;
    QStringList texts;
    std::vector<TMsgDlgType> kinds;
    Prompts() {
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType kind, unsigned) {
            texts << text;
            kinds.push_back(kind);
            if (answers.empty())
                return int(mrCancel);
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Prompts() { failOnMessageBoxes(); }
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

std::string editorBytes(const TMainForm& m) {
    return m.Editor()->text().toStdString();
}

void typeText(TMainForm& m, const std::string& text) {
    m.Editor()->SendScintilla(Sci::SCI_ADDTEXT, text.size(), text.c_str());
    QCoreApplication::processEvents(); // the editor reports caret moves as it updates
}

std::string caretText(const TMainForm& m) {
    QCoreApplication::processEvents();
    auto* label = m.findChild<QLabel*>("StatusText1");
    return label ? label->text().toStdString() : std::string();
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        failOnMessageBoxes();
    }
    void TearDown() override { SetMessageDialogHandler({}); }

    /// A window as start-up makes it: settings read, shown.
    std::unique_ptr<TestForm> start(TEnvironment& env) {
        auto m = std::make_unique<TestForm>(env);
        m->LoadFromRegistry();
        m->show();
        return m;
    }
    /// Closes a window as the user does; true when it accepted.
    static bool closeWindow(TMainForm& m) {
        m.close();
        return m.IsClosing();
    }
};

} // namespace

TEST_F(Pages, TwoUntitledPagesAndSavingAsksForAName) {
    TEnvironment env;
    auto m = start(env);
    ASSERT_EQ(m->PageCount(), 1);
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    // The header: ten comment lines, then the caret on the empty eleventh line.
    QString text = m->Editor()->text();
    QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[0].startsWith("'*****"));
    EXPECT_TRUE(lines[1].startsWith("'*  Name    : UNTITLED.BAS "));
    EXPECT_TRUE(lines[2].contains("[select VIEW...EDITOR OPTIONS]"));
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(caretText(*m), "Ln 11 : Col 1");
    EXPECT_FALSE(m->Editor()->isModified());
    EXPECT_FALSE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_EQ(m->windowTitle().toStdString(), "Torvex IDE - Untitled.bas");

    m->FileNewClick();
    ASSERT_EQ(m->PageCount(), 2);
    EXPECT_EQ(m->PageAt(1)->FileName, "Untitled.bas");
    EXPECT_EQ(m->PageTabs()->count(), 2);
    EXPECT_EQ(m->PageTabs()->tabText(0).toStdString(), "Untitled");
    EXPECT_EQ(m->PageTabs()->tabText(1).toStdString(), "Untitled");
    EXPECT_EQ(m->ActiveIndex(), 1);

    typeText(*m, "x = 1\r\n");
    EXPECT_TRUE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::FileSaveAll)->isEnabled());
    EXPECT_EQ(caretText(*m), "Ln 12 : Col 1");

    TempDir t;
    m->saveAnswers.push_back(QString::fromStdString(t.file("prog"))); // no extension given
    m->FileSaveClick();
    EXPECT_EQ(m->saveDialogs, 1);
    EXPECT_EQ(m->lastSuggested, "Untitled");
    const std::string saved = t.file("prog.bas");
    ASSERT_TRUE(plat::fileExists(saved));
    EXPECT_EQ(slurp(saved), editorBytes(*m));
    EXPECT_EQ(slurp(saved).substr(slurp(saved).size() - 9), "\r\nx = 1\r\n");
    EXPECT_EQ(m->ActivePage()->FileName, saved);
    EXPECT_EQ(m->PageTabs()->tabText(1).toStdString(), "prog");
    EXPECT_EQ(m->windowTitle().toStdString(), "Torvex IDE - prog.bas");
    EXPECT_FALSE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_EQ(m->FileHistory().Items().front(), saved);

    // The other untitled page is still untitled; saving it asks for a name too.
    m->PageTabs()->setCurrentIndex(0);
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    m->FileSaveClick(); // cancelled
    EXPECT_EQ(m->saveDialogs, 2);
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");

    // With the full-path option the caption names the folder too.
    m->PageTabs()->setCurrentIndex(1);
    m->EditorOptions().FullTitleFilename = true;
    m->UpdateCaption();
    EXPECT_EQ(m->windowTitle().toStdString(), "Torvex IDE - " + saved);
}

TEST_F(Pages, EachPageKeepsItsTextUndoCaretAndSelection) {
    TempDir t;
    const std::string a = t.write("a.bas", "' a\r\nhigh portb.0\r\n");
    const std::string b = t.write("b.bas", "' b\r\nlow portb.1\r\n");
    TEnvironment env;
    auto m = start(env);
    m->OpenFile(QString::fromStdString(a));
    m->OpenFile(QString::fromStdString(b));
    ASSERT_EQ(m->PageCount(), 3); // the untitled page of the start, a and b
    EXPECT_EQ(m->PageTabs()->tabText(1).toStdString(), "a");
    EXPECT_EQ(m->PageTabs()->tabText(2).toStdString(), "b");
    EXPECT_FALSE(m->Editor()->isUndoAvailable()); // the loaded text is where undo starts

    m->Editor()->setCursorPosition(1, 3);
    typeText(*m, "X");
    m->Editor()->setSelection(0, 0, 0, 2);
    EXPECT_EQ(editorBytes(*m), "' b\r\nlowX portb.1\r\n");

    m->PageTabs()->setCurrentIndex(1);
    EXPECT_EQ(m->ActivePage()->FileName, a);
    EXPECT_EQ(editorBytes(*m), "' a\r\nhigh portb.0\r\n");
    EXPECT_FALSE(m->Editor()->isUndoAvailable());
    EXPECT_FALSE(m->Editor()->isModified());
    EXPECT_FALSE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_TRUE(m->Action(ActionName::FileSaveAll)->isEnabled()); // b has changes
    EXPECT_EQ(m->windowTitle().toStdString(), "Torvex IDE - a.bas");

    m->PageTabs()->setCurrentIndex(2);
    EXPECT_EQ(editorBytes(*m), "' b\r\nlowX portb.1\r\n");
    EXPECT_TRUE(m->Editor()->isModified());
    EXPECT_TRUE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_EQ(m->Editor()->selectedText(), "' ");
    ASSERT_TRUE(m->Editor()->isUndoAvailable());
    m->Editor()->undo();
    EXPECT_EQ(editorBytes(*m), "' b\r\nlow portb.1\r\n");
    EXPECT_FALSE(m->Editor()->isModified());

    // Opening a file that is open only activates its page; the history stays as it was.
    const auto history = m->FileHistory().Items();
    m->openAnswers.push_back({QString::fromStdString(a)});
    m->FileOpenClick();
    EXPECT_EQ(m->PageCount(), 3);
    EXPECT_EQ(m->ActiveIndex(), 1);
    EXPECT_EQ(m->FileHistory().Items(), history);

    // Ctrl+Tab goes round the tabs.
    m->NextPageClick();
    EXPECT_EQ(m->ActiveIndex(), 2);
    m->NextPageClick();
    EXPECT_EQ(m->ActiveIndex(), 0);
}

TEST_F(Pages, FileHistoryOfTenAndTheReopenMenu) {
    TempDir t;
    TEnvironment env;
    auto m = start(env);
    std::vector<std::string> files;
    for (int i = 1; i <= 11; ++i) {
        files.push_back(t.write("f" + std::to_string(i) + ".bas", "' " + std::to_string(i)));
        m->openAnswers.push_back({QString::fromStdString(files.back())});
        m->FileOpenClick();
    }
    EXPECT_EQ(m->PageCount(), 12);
    ASSERT_EQ(m->FileHistory().Items().size(), 10u);
    EXPECT_EQ(m->FileHistory().Items().front(), files[10]);
    EXPECT_EQ(m->FileHistory().Items().back(), files[1]); // the oldest, f1, was dropped

    plat::removeFile(files[5]);
    m->OnFilePopup();
    QList<QAction*> items = m->MenuReopen()->actions();
    ASSERT_EQ(items.size(), 9); // the deleted file is not offered
    EXPECT_EQ(items.front()->text().toStdString(), files[10]);
    EXPECT_TRUE(m->MenuReopen()->isEnabled());

    // Choosing an entry whose file is gone does nothing.
    const int active = m->ActiveIndex();
    m->MRUListClick(QString::fromStdString(files[5]));
    EXPECT_EQ(m->ActiveIndex(), active);
    // Choosing an open file activates it and puts it on top.
    m->MRUListClick(QString::fromStdString(files[3]));
    EXPECT_EQ(m->ActivePage()->FileName, files[3]);
    EXPECT_EQ(m->FileHistory().Items().front(), files[3]);
}

TEST_F(Pages, FilesOpenAtShutdownAreReopened) {
    TempDir t;
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\nline 2\r\nline 3 is here\r\n");
    const std::string c = t.write("c.bas", "' c\r\n");
    const std::string d = t.write("d.bas", "' d\r\n");
    t.write("b.tde", ""); // b was compiled: its page information is kept
    {
        TEnvironment env;
        auto m = start(env);
        for (const auto& f : {a, b, c})
            m->OpenFile(QString::fromStdString(f));
        m->ActivatePageByName(QString::fromStdString(b));
        m->Editor()->setCursorPosition(2, 5);
        ASSERT_TRUE(closeWindow(*m));
    }
    const std::unique_ptr<TSettingsStore> store = TSettingsStore::OpenCurrentUser();
    EXPECT_EQ(store->ReadString(SettingsKey("Editor"), "LastFile"), b);
    EXPECT_EQ(store->ReadString(SettingsKey("FileItems"), "0"), "Untitled.bas");
    EXPECT_EQ(store->ReadString(SettingsKey("FileItems"), "2"), b);
    EXPECT_EQ(store->ReadString(SettingsKey("FileHistory"), "1"), c);
    ASSERT_TRUE(plat::fileExists(t.file("b.zni")));
    EXPECT_FALSE(plat::fileExists(t.file("a.zni"))); // never compiled

    {
        TEnvironment env;
        auto m = start(env);
        ASSERT_EQ(m->PageCount(), 3); // the untitled page is not reopened
        EXPECT_EQ(m->PageAt(0)->FileName, a);
        EXPECT_EQ(m->PageAt(2)->FileName, c);
        EXPECT_EQ(m->ActivePage()->FileName, b);
        EXPECT_EQ(editorBytes(*m), slurp(b));
        EXPECT_EQ(caretText(*m), "Ln 3 : Col 6"); // from the page information file
        EXPECT_EQ(m->windowTitle().toStdString(), "Torvex IDE - b.bas");
        EXPECT_EQ(m->FileHistory().Items().size(), 3u);
        ASSERT_TRUE(closeWindow(*m));
    }

    // A file named on the command line becomes the active page and tops the history.
    {
        TEnvironment env;
        env.Arguments << QString::fromStdString("  " + d + " ");
        auto m = start(env);
        EXPECT_EQ(m->PageCount(), 4);
        EXPECT_EQ(m->ActivePage()->FileName, d);
        EXPECT_EQ(m->FileHistory().Items().front(), d);
        ASSERT_TRUE(closeWindow(*m));
    }

    // Without the option nothing is reopened.
    {
        TEnvironment env;
        env.EditorOptions->SetDefaults();
        env.EditorOptions->OpenLastFile = false;
        auto m = start(env);
        EXPECT_EQ(m->PageCount(), 1);
        EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    }
}

TEST_F(Pages, OnAFirstRunTheCommandLineFileIsOpened) {
    // Nothing written yet (a file opened from the desktop is often how a program is first
    // started): the file is the one page, not an untitled one.
    TempDir t;
    const std::string d = t.write("d.bas", "' d\r\n");
    TEnvironment env;
    env.Arguments << QString::fromStdString(d);
    auto m = start(env);
    EXPECT_EQ(m->PageCount(), 1);
    EXPECT_EQ(m->ActivePage()->FileName, d);
    EXPECT_EQ(editorBytes(*m), "' d\r\n");
}

TEST_F(Pages, ReloadingFilesChangedOnDisk) {
    TempDir t;
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    TEnvironment env;
    auto m = start(env);
    m->OpenFile(QString::fromStdString(b));
    m->OpenFile(QString::fromStdString(a));
    Prompts prompts;

    // Without unsaved changes the file is reloaded without asking (the option is off).
    ASSERT_TRUE(plat::writeFile(a, "' a, second version\r\n"));
    m->AppActivate();
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_EQ(editorBytes(*m), "' a, second version\r\n");
    EXPECT_FALSE(m->Editor()->isModified());

    // With unsaved changes it always asks first. No keeps the text and asks again next time.
    typeText(*m, "x = 1\r\n");
    ASSERT_TRUE(plat::writeFile(a, "' a, third version\r\n"));
    prompts.answers = {mrNo};
    m->AppActivate();
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts[0].startsWith(
        QString::fromStdString("The date or time stamp for " + a + " has changed. Reload?")));
    EXPECT_EQ(editorBytes(*m), "x = 1\r\n' a, second version\r\n");
    EXPECT_TRUE(m->Editor()->isModified());
    // A box that cannot be shown is no permission to throw the changes away.
    prompts.answers = {mrNone};
    m->AppActivate();
    EXPECT_EQ(prompts.texts.size(), 2);
    EXPECT_TRUE(m->Editor()->isModified());
    prompts.answers = {mrYes};
    m->AppActivate();
    EXPECT_EQ(prompts.texts.size(), 3);
    EXPECT_EQ(editorBytes(*m), "' a, third version\r\n");
    EXPECT_FALSE(m->Editor()->isModified());
    // The reload is one step of the undo history, so the lost text can be brought back.
    ASSERT_TRUE(m->Editor()->isUndoAvailable());
    m->Editor()->undo();
    EXPECT_EQ(editorBytes(*m), "x = 1\r\n' a, second version\r\n");
    m->Editor()->redo();

    // A page that is not shown is reloaded too, and shows the new text when it is next shown.
    ASSERT_TRUE(plat::writeFile(b, "' b, second version\r\n"));
    m->AppActivate();
    EXPECT_EQ(prompts.texts.size(), 3);
    m->ActivatePageByName(QString::fromStdString(b));
    EXPECT_EQ(editorBytes(*m), "' b, second version\r\n");
    EXPECT_FALSE(m->Editor()->isModified());

    // With the option on, even an unchanged page asks.
    m->EditorOptions().FileChangePrompt = true;
    ASSERT_TRUE(plat::writeFile(b, "' b, third\r\n"));
    prompts.answers = {mrNo};
    m->AppActivate();
    EXPECT_EQ(prompts.texts.size(), 4);
    EXPECT_EQ(editorBytes(*m), "' b, second version\r\n");
}

TEST_F(Pages, AFailedSaveKeepsThePageModifiedAndOpen) {
    TempDir t;
    const std::string old = "' old\r\n";
    const std::string a = t.write("a.bas", old);
    TEnvironment env;
    auto m = start(env);
    m->OpenFile(QString::fromStdString(a));
    typeText(*m, std::string(20000, 'x') + "\r\n");
    Prompts prompts;
    {
        FileSizeLimit limit(4096); // binds root too: the write itself fails
        EXPECT_FALSE(m->DoFileSave(m->ActivePage()));
    }
    // Said once, by the window.
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(prompts.kinds[0], TMsgDlgType::Error);
    EXPECT_TRUE(prompts.texts[0].startsWith(QString::fromStdString("Unable to save " + a)));
    EXPECT_TRUE(m->Editor()->isModified());
    EXPECT_TRUE(m->Action(ActionName::FileSave)->isEnabled());
    EXPECT_EQ(slurp(a), old);

    // Closing asks to save; the save fails, so the page stays.
    const int pages = m->PageCount();
    prompts.answers = {mrYes, mrOk};
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(m->ClosePage(m->ActivePage()));
    }
    EXPECT_EQ(m->PageCount(), pages);
    EXPECT_EQ(m->ActivePage()->FileName, a);
    EXPECT_EQ(slurp(a), old);

    // Save all stops at the failure and says so.
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(m->DoFileSaveAll());
    }
    EXPECT_TRUE(m->Editor()->isModified());

    // Saving under a name below a file fails and keeps the old name.
    const std::string blocker = t.write("plain.txt", "x");
    m->saveAnswers.push_back(QString::fromStdString(blocker + "/new.bas"));
    prompts.answers = {mrOk};
    EXPECT_FALSE(m->DoFileSaveAs(m->ActivePage()));
    EXPECT_EQ(m->ActivePage()->FileName, a);
    EXPECT_TRUE(m->Editor()->isModified());

    // A folder the user may not write to (root writes anyway, so only for other users).
    if (geteuid() != 0) {
        chmod(t.path().c_str(), 0555);
        prompts.answers = {mrOk};
        EXPECT_FALSE(m->DoFileSave(m->ActivePage()));
        chmod(t.path().c_str(), 0755);
        EXPECT_EQ(slurp(a), old);
        EXPECT_TRUE(m->Editor()->isModified());
    }

    // A page whose save-as dialog is cancelled is not closed either.
    m->FileNewClick();
    typeText(*m, "y = 2\r\n");
    prompts.answers = {mrYes};
    EXPECT_FALSE(m->ClosePage(m->ActivePage()));
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    // And a box that could not be shown counts as Cancel.
    prompts.answers = {mrNone};
    EXPECT_FALSE(m->ClosePage(m->ActivePage()));
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");

    // Once the write succeeds, the page is saved.
    m->ActivatePageByName(QString::fromStdString(a));
    EXPECT_TRUE(m->DoFileSave(m->ActivePage()));
    EXPECT_FALSE(m->Editor()->isModified());
    EXPECT_EQ(slurp(a), editorBytes(*m));
}

TEST_F(Pages, SavedFilesKeepTheirBytes) {
    TempDir t;
    const std::string latin = "' caf\xE9 \xB5s\r\nx = 1\r\n";
    const std::string utf8 = "' caf\xC3\xA9 \xE2\x82\xAC\r\nx = 1";
    const std::string lf = "a = 1\nb = 2\n";
    const std::string fl = t.write("latin.bas", latin);
    const std::string fu = t.write("utf8.bas", utf8);
    const std::string fn = t.write("lf.bas", lf);
    TEnvironment env;
    auto m = start(env);

    m->OpenFile(QString::fromStdString(fl));
    EXPECT_EQ(m->Editor()->text(), QString::fromUtf8("' caf\xC3\xA9 \xC2\xB5s\r\nx = 1\r\n"));
    EXPECT_TRUE(m->DoFileSave(m->ActivePage()));
    EXPECT_EQ(slurp(fl), latin);

    m->OpenFile(QString::fromStdString(fu));
    EXPECT_EQ(m->Editor()->text(), QString::fromUtf8(utf8.c_str()));
    EXPECT_TRUE(m->DoFileSave(m->ActivePage()));
    EXPECT_EQ(slurp(fu), utf8);

    // An LF-only file shows its lines and is written back with CR LF.
    m->OpenFile(QString::fromStdString(fn));
    EXPECT_EQ(m->Editor()->lines(), 3);
    EXPECT_EQ(m->Editor()->text(1), "b = 2\r\n");
    EXPECT_TRUE(m->DoFileSave(m->ActivePage()));
    EXPECT_EQ(slurp(fn), "a = 1\r\nb = 2\r\n");

    // A change to the Latin-1 file is written in Latin-1.
    m->ActivatePageByName(QString::fromStdString(fl));
    m->Editor()->SendScintilla(Sci::SCI_DOCUMENTEND);
    typeText(*m, "' \xC3\xBC\r\n");
    // Save all writes every named page, the one shown and the others.
    EXPECT_TRUE(m->DoFileSaveAll());
    EXPECT_EQ(slurp(fl), latin + "' \xFC\r\n");
    EXPECT_EQ(slurp(fu), utf8);
}

TEST_F(Pages, ClosingPagesAndTheWindow) {
    TempDir t;
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    const std::string c = t.write("c.bas", "' c\r\n");
    TEnvironment env;
    auto m = start(env);
    for (const auto& f : {a, b, c})
        m->OpenFile(QString::fromStdString(f));
    Prompts prompts;
    // The untitled page of the start is closed without a question (nothing typed in it).
    ASSERT_TRUE(m->ClosePage(m->PageAt(0)));
    EXPECT_TRUE(prompts.texts.isEmpty());
    ASSERT_EQ(m->PageCount(), 3);
    EXPECT_EQ(m->ActivePage()->FileName, c); // the active page stays active

    typeText(*m, "' changed c\r\n");
    m->ActivatePageByName(QString::fromStdString(a));
    typeText(*m, "' changed a\r\n");
    m->ActivatePageByName(QString::fromStdString(b));

    // Closing the window: a is answered No, c Cancel: the window stays open with b and c.
    prompts.answers = {mrNo, mrCancel};
    m->close();
    EXPECT_FALSE(m->IsClosing());
    EXPECT_TRUE(m->isVisible());
    ASSERT_EQ(prompts.texts.size(), 2);
    EXPECT_EQ(prompts.texts[0], "Do you want to save the changes made to a.bas?");
    EXPECT_EQ(prompts.texts[1], "Do you want to save the changes made to c.bas?");
    ASSERT_EQ(m->PageCount(), 1);
    EXPECT_EQ(m->ActivePage()->FileName, c);
    EXPECT_EQ(editorBytes(*m), "' changed c\r\n' c\r\n");
    EXPECT_EQ(slurp(a), "' a\r\n");

    // Saying Yes saves and closes; the window then closes and records what was open.
    prompts.answers = {mrYes};
    m->close();
    EXPECT_TRUE(m->IsClosing());
    EXPECT_EQ(slurp(c), "' changed c\r\n' c\r\n");
    const std::unique_ptr<TSettingsStore> store = TSettingsStore::OpenCurrentUser();
    EXPECT_EQ(store->ReadString(SettingsKey("Editor"), "LastFile"), c);
    EXPECT_EQ(store->ReadString(SettingsKey("FileItems"), "0"), c);
    EXPECT_FALSE(store->ValueExists(SettingsKey("FileItems"), "1"));
}

TEST_F(Pages, ClosingTheLastPageLeavesAnUntitledOne) {
    TEnvironment env;
    auto m = start(env);
    ASSERT_EQ(m->PageCount(), 1);
    m->FileCloseClick();
    ASSERT_EQ(m->PageCount(), 1);
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    m->FileNewClick();
    m->FileCloseAllClick();
    ASSERT_EQ(m->PageCount(), 1);
    EXPECT_EQ(m->ActivePage()->FileName, "Untitled.bas");
    EXPECT_EQ(m->PageTabs()->count(), 1);
}

TEST_F(Pages, DroppedFilesAndThePageHistory) {
    TempDir t;
    const std::string a = t.write("a.bas", "' a\r\n");
    const std::string b = t.write("b.bas", "' b\r\n");
    const std::string c = t.write("c.bas", "' c\r\n");
    TEnvironment env;
    auto m = start(env);
    m->OpenFile(QString::fromStdString(a));
    EXPECT_TRUE(m->Action(ActionName::SpeedExpBack)->isEnabled());

    // Dropping b, a folder, a missing file and the open a: only b is added, a is not shown.
    m->FormEditDropFiles({QString::fromStdString(b), QString::fromStdString(t.path()),
                          QString::fromStdString(t.file("gone.bas")), QString::fromStdString(a)});
    ASSERT_EQ(m->PageCount(), 3);
    EXPECT_EQ(m->ActivePage()->FileName, b);
    EXPECT_EQ(editorBytes(*m), "' b\r\n");
    EXPECT_EQ(m->FileHistory().Items().front(), b);

    m->OpenFile(QString::fromStdString(c));
    // Back: b, then a (pushed by the drop), then the untitled page.
    m->SpeedExpBackClick();
    EXPECT_EQ(m->ActivePage()->FileName, b);
    EXPECT_TRUE(m->Action(ActionName::SpeedExpForward)->isEnabled());
    m->SpeedExpBackClick();
    EXPECT_EQ(m->ActivePage()->FileName, a);
    m->SpeedExpForwardClick();
    EXPECT_EQ(m->ActivePage()->FileName, b);
    m->SpeedExpForwardClick();
    EXPECT_EQ(m->ActivePage()->FileName, c);
    EXPECT_FALSE(m->Action(ActionName::SpeedExpForward)->isEnabled());

    // Going back to a closed page opens its file again.
    m->ClosePage(m->PageAt(m->PageCount() - 1)); // c, pushed on the history
    EXPECT_EQ(m->ActivePage()->FileName, b);
    m->SpeedExpBackClick();
    EXPECT_EQ(m->ActivePage()->FileName, c);
    EXPECT_EQ(editorBytes(*m), "' c\r\n");
}

TEST_F(Pages, TheEditorFollowsTheOptions) {
    TEnvironment env;
    env.EditorOptions->SetDefaults();
    env.EditorOptions->TabWidth = 7;
    env.EditorOptions->SpaceToTab = false;
    env.EditorOptions->ShowRightGutter = true;
    env.EditorOptions->RightGutterWidth = 72;
    env.EditorOptions->ShowLineNumbers = true;
    env.EditorOptions->HeaderAuto = false;
    env.EditorOptions->LockToolbar = false;
    env.EditorOptions->TVXLargeIcons = true;
    auto m = start(env);
    QsciScintilla* ed = m->Editor();
    EXPECT_EQ(ed->tabWidth(), 7);
    EXPECT_TRUE(ed->indentationsUseTabs());
    EXPECT_EQ(ed->edgeMode(), QsciScintilla::EdgeLine);
    EXPECT_EQ(ed->edgeColumn(), 72);
    EXPECT_GT(ed->marginWidth(0), 0);
    EXPECT_TRUE(ed->marginLineNumbers(0));
    EXPECT_TRUE(m->ToolbarStandard()->isMovable());
    EXPECT_EQ(m->ToolbarStandard()->iconSize(), QSize(24, 24));
    EXPECT_EQ(editorBytes(*m), ""); // no header
    EXPECT_EQ(m->Action(ActionName::PopLockToolbar)->text(), "Lock Toolbars");
    m->Action(ActionName::PopLockToolbar)->trigger();
    EXPECT_TRUE(env.EditorOptions->LockToolbar);
    EXPECT_FALSE(m->ToolbarStandard()->isMovable());
}

TEST_F(Pages, AReadOnlyFileIsSavedUnderANewName) {
    TempDir t;
    const std::string ro = t.write("ro.bas", "' read only\r\n");
    chmod(ro.c_str(), 0444); // no write bit: read-only for root as well
    TEnvironment env;
    auto m = start(env);
    m->OpenFile(QString::fromStdString(ro));
    typeText(*m, "x = 1\r\n");
    // The save goes to the save-as dialog; the file itself is left alone.
    m->saveAnswers.push_back(QString::fromStdString(t.file("copy.bas")));
    m->FileSaveClick();
    EXPECT_EQ(m->saveDialogs, 1);
    EXPECT_EQ(m->lastSuggested, "ro");
    EXPECT_EQ(slurp(ro), "' read only\r\n");
    EXPECT_EQ(slurp(t.file("copy.bas")), "x = 1\r\n' read only\r\n");
    EXPECT_EQ(m->ActivePage()->FileName, t.file("copy.bas"));
    EXPECT_FALSE(m->Editor()->isModified());
}
