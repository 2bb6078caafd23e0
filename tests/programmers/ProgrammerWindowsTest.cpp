// The programmer windows driven through their controls in real (offscreen) windows: the Folder
// Search window over a generated tree (found, not found, cancel), the Install New Programmer
// wizard (each page, back and next, cancel, install from the catalogue and by hand, the path
// search and its cancel, edit) and the Compile and Program Options dialog (compiler folder by
// search, by the installation record and by hand; choose, edit, install and delete programmers;
// help).

#include "ProgrammerTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammerOptions.h"
#include "programmers/cProgrammers.h"
#include "shell/cHelp.h"
#include "ui/UnitAddProgrammer.h"
#include "ui/UnitFolderSearch.h"
#include "ui/UnitOptions.h"
#include "ui/cDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using programmer_test::installRecorder;
using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// Runs the action on the first modal window of type T that appears, from the event loop of
/// whoever shows it modally. The watch belongs to owner (the test), so that one left unused
/// never acts in a later test.
template <class T> void whenModal(QObject* owner, std::function<void(T*)> action) {
    // The timer belongs to owner and checks the active modal widget every 10 ms. Timers keep
    // firing inside the event loop of a modal window, so the check runs while Run, exec or a file
    // dialog is blocking the test.
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped and scheduled for deletion before action runs. The watch
            // therefore acts once, even if action opens another modal window.
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

/// The widget that has the focus in its window (whether or not the window is active).
bool focused(QWidget* w) {
    // A window keeps its focus widget while inactive, so this check also works for the offscreen
    // windows these tests show.
    return w->window()->focusWidget() == w;
}

/// Answers message boxes from the test and keeps what they said.
struct Messages {
    std::vector<std::string> texts;
    int answer = mrOk;
    Messages() {
        // While a Messages object exists, each message box returns answer instead of showing, and
        // its text is kept in order. The destructor clears the handler so later code gets the
        // default behaviour.
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            texts.push_back(text.toStdString());
            return answer;
        });
    }
    ~Messages() { SetMessageDialogHandler({}); }
};

void makeProgram(const std::string& path) {
    // A shell script that exits 0, marked 0755 so that it is executable. That is enough for it to
    // be treated as a program wherever one is searched for.
    ASSERT_TRUE(plat::writeFile(path, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

/// A tree of count × count folders below root; the program "name" (when given) in the last.
std::string makeTreeAt(const std::string& root, int count, const std::string& name = "") {
    std::string last;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j) {
            char sub[32];
            // Folders are named d000/e000 to d(count-1)/e(count-1). For count 6, that gives 36
            // leaf folders, with d005/e005 last; the program is created there.
            std::snprintf(sub, sizeof sub, "/d%03d/e%03d", i, j);
            last = root + sub;
            std::filesystem::create_directories(last);
        }
    if (!name.empty())
        makeProgram(last + "/" + name);
    return last;
}

/// The same below t/tree.
std::string makeTree(const TempDir& t, int count, const std::string& name = "") {
    return makeTreeAt(t.file("tree"), count, name);
}

/// 14,400 folders and no program in them, long enough to search that a cancel meets a running
/// search; made once for the whole test program.
const std::string& bigTree() {
    // The function-local statics build the tree on the first call only. Later calls reuse it, and
    // the folder stays until the test program exits.
    static TempDir dir("big");
    static const std::string root = [] {
        makeTreeAt(dir.file("tree"), 120);
        return dir.file("tree");
    }();
    return root;
}

TSearchPlaces placesAt(const std::string& root) {
    // Only Roots is set; the other search places keep their default values.
    TSearchPlaces p;
    p.Roots = {root};
    return p;
}

QString labelText(QLabel* l) {
    return l->text();
}

// The catalogue is INI text. "Broken" has no Filename, so installing it fails. The wizard lists
// four programmers, so the "mplab-development-mode" section is not one of them. The "MPLAB IDE"
// entry offers two modes in the mode list.
const char* kCatalogue = "[PICkit 2 (pk2cmd)]\r\n"
                         "Display=PICkit 2\r\n"
                         "Filename=pk2cmd\r\n"
                         "Params=-PPIC$target-device$ -F$long-hex-filename$\r\n"
                         "[Recorder]\r\n"
                         "Filename=rec\r\n"
                         "Params=$long-hex-filename$ -x\r\n"
                         "[Broken]\r\n"
                         "Display=Nothing to run\r\n"
                         "[mplab-development-mode]\r\n"
                         "MPLAB SIM=1\r\n"
                         "ICD 2=2\r\n"
                         "[MPLAB IDE]\r\n"
                         "Filename=MPLAB.exe\r\n"
                         "Params=option-screen\r\n";

struct ProgrammerWindows : ::testing::Test {
    // The watches made by whenModal belong to scope, so any left unused are destroyed with the
    // fixture.
    QObject scope; // owns the watches for modal windows
    TempDir t;
    TProgrammer programmer;
    std::string catalogue;
    void SetUp() override {
        qtApp();
        // Each test gets its own copy of the catalogue in its temporary folder.
        catalogue = t.write("programmer.ini", kCatalogue);
    }
};

// ---- Folder Search ----

TEST_F(ProgrammerWindows, FolderSearchFindsTheProgramAndCloses) {
    // This is a 6 × 6 tree, with pk2cmd created in its last folder, d005/e005.
    const std::string folder = makeTree(t, 6, "pk2cmd");
    TFormFolderSearch window;
    window.SetPlaces(placesAt(t.file("tree")));
    // Run shows the window modally and returns when the search ends. Its result equals Found.
    const bool found = window.Run("Searching for programmer, please wait...", "pk2cmd");
    EXPECT_TRUE(found);
    EXPECT_TRUE(window.Found);
    EXPECT_EQ(window.FoundFolder.toStdString(), folder);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Searching());
    EXPECT_EQ(window.windowTitle(), "Folder Search");
    EXPECT_EQ(window.CaptionLabel()->text(), "Searching for programmer, please wait...");
    // The folders entered were shown, in their short form.
    EXPECT_TRUE(window.ProgressLabel()->text().contains("/.../"))
        << labelText(window.ProgressLabel()).toStdString();
    // Closing cleared the caption and the names.
    EXPECT_TRUE(window.Caption.isEmpty());
    EXPECT_TRUE(window.Names.isEmpty());
}

TEST_F(ProgrammerWindows, FolderSearchWithANameListAndNothingFound) {
    makeTree(t, 4, "tvplus");
    TFormFolderSearch window;
    window.SetPlaces(placesAt(t.file("tree")));
    // With an empty caption, the window shows "Searching for folder, please wait...". Finding any
    // one name from the list counts.
    EXPECT_FALSE(window.Run("", "", {"nothing-like-it", "nor-this"}));
    EXPECT_FALSE(window.Found);
    EXPECT_TRUE(window.FoundFolder.isEmpty());
    EXPECT_EQ(window.CaptionLabel()->text(), "Searching for folder, please wait...");
    // Any of the names counts.
    EXPECT_TRUE(window.Run("", "", {"nothing-like-it", "tvplus"}));
}

TEST_F(ProgrammerWindows, FolderSearchCancelStopsTheSearchAndClosesTheWindow) {
    TFormFolderSearch window;
    // The large tree keeps the search running long enough for the click to land while it is still
    // in progress.
    window.SetPlaces(placesAt(bigTree()));
    bool searchingAtClick = false;
    whenModal<TFormFolderSearch>(&scope, [&](TFormFolderSearch* w) {
        // The click waits until the progress label shows a folder, which means the search is under
        // way.
        waitFor([&] { return !w->ProgressLabel()->text().isEmpty() || !w->isVisible(); });
        searchingAtClick = w->Searching();
        shot(*w, "folder-search");
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton);
    });
    // After a cancel, Run returns false, the window is hidden and the search has stopped.
    EXPECT_FALSE(window.Run("Searching for programmer, please wait...", "pk2cmd"));
    EXPECT_TRUE(searchingAtClick) << "the search ended before the window could cancel it";
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.Searching());
    EXPECT_FALSE(window.Found);
    // Escape (closing in any other way) stops it too.
    whenModal<TFormFolderSearch>(&scope, [&](TFormFolderSearch* w) {
        waitFor([&] { return !w->ProgressLabel()->text().isEmpty() || !w->isVisible(); });
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(window.Run("", "pk2cmd"));
    EXPECT_FALSE(window.Searching());
}

// ---- the wizard ----

struct Wizard : ProgrammerWindows {
    std::unique_ptr<TFormAddProgrammer> w;
    void SetUp() override {
        ProgrammerWindows::SetUp();
        w = std::make_unique<TFormAddProgrammer>(programmer);
        // The catalogue file is set before any Open, so the Available page reads the test
        // catalogue.
        w->Wizard().CatalogueFile = catalogue;
    }
    void open(int page) {
        w->Open(page);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void click(QPushButton* b) {
        // The click fails the test on a disabled button, rather than letting an ignored click go
        // on unnoticed.
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void type(QLineEdit* e, const QString& text) {
        // Selecting all first makes the typed keys replace the old text. Typing through the
        // keyboard also sends the edit signals the wizard listens to.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    int page() const { return w->Pages()->currentIndex(); }
    QString title() const { return w->TitleLabel()->text(); }
    void selectEntry(const QString& name) {
        const auto items = w->CatalogueList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        w->CatalogueList()->setCurrentItem(items.front());
    }
};

TEST_F(Wizard, ByHandThroughEveryPageWithBackAndNext) {
    Messages messages;
    const std::string folder = t.file("Programmers");
    installRecorder(folder, "myprog");
    // The folder holding myprog is known to the wizard, so Find Automatically settles at once
    // without a search.
    w->Wizard().KnownFolder = folder;
    open(WizardPage::Available);
    EXPECT_EQ(w->windowTitle(), "Install New Programmer");
    EXPECT_EQ(title(), "Available Programmers");
    EXPECT_EQ(w->CatalogueList()->count(), 4);
    EXPECT_EQ(w->CatalogueList()->currentRow(), 0);
    EXPECT_TRUE(w->InstallSelectedRadio()->isChecked());
    EXPECT_FALSE(w->BackButton()->isEnabled());
    EXPECT_EQ(w->CancelButton()->text(), "Cancel");
    shot(*w, "wizard-0-available");

    QTest::mouseClick(w->CustomEntryRadio(), Qt::LeftButton);
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::DisplayName);
    EXPECT_EQ(title(), "Select Display Name");
    EXPECT_TRUE(focused(w->DisplayNameEdit()));
    // Next stays off for an empty display name and for one made only of spaces.
    EXPECT_FALSE(w->NextButton()->isEnabled()) << "a blank display name";
    type(w->DisplayNameEdit(), "   ");
    EXPECT_FALSE(w->NextButton()->isEnabled());
    // Back from the display name goes to the catalogue page, and Next comes back.
    click(w->BackButton());
    EXPECT_EQ(page(), WizardPage::Available);
    click(w->NextButton());
    // "Zarnoth loader" differs from the bootloader's name only in case and is still refused. A
    // message is shown and the page stays.
    type(w->DisplayNameEdit(), "Zarnoth loader");
    click(w->NextButton());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Sorry, Zarnoth loader is already assigned, please try typing "
                                 "in another display name");
    EXPECT_EQ(page(), WizardPage::DisplayName);
    // Quotes, a semicolon and $() are all accepted in a display name and stored as typed.
    type(w->DisplayNameEdit(), "My \"odd\" programmer; $(x)");
    shot(*w, "wizard-3-display-name");
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::Executable);
    EXPECT_EQ(title(), "Select Programmer Executable");
    EXPECT_TRUE(focused(w->ExecutableEdit()));
    EXPECT_FALSE(w->NextButton()->isEnabled());
    type(w->ExecutableEdit(), "myprog");
    shot(*w, "wizard-4-executable");
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::Path);
    EXPECT_EQ(title(), "Select Programmer Path");
    EXPECT_EQ(w->PathLabel()->text(), "[not-defined]");
    EXPECT_TRUE(focused(w->FindAutomaticallyButton()));
    // The compiler folder holds it: no search.
    click(w->FindAutomaticallyButton());
    EXPECT_FALSE(w->Searching());
    EXPECT_EQ(w->PathLabel()->text().toStdString(), folder);
    shot(*w, "wizard-5-path");
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::Parameters);
    EXPECT_EQ(title(), "Select Parameters");
    EXPECT_TRUE(focused(w->ParamsEdit()));
    EXPECT_FALSE(w->NextButton()->isEnabled());
    // On the Parameters page, the Cancel button reads "Finished" and accepts the dialog.
    EXPECT_EQ(w->CancelButton()->text(), "Finished");
    EXPECT_TRUE(w->ExampleLink()->isVisibleTo(w.get()));
    EXPECT_FALSE(w->ExampleLabel()->isVisibleTo(w.get()));
    // The signal is emitted directly, as a click on the link would send it; the link then hides
    // and the example shows.
    emit w->ExampleLink()->linkActivated("example");
    EXPECT_FALSE(w->ExampleLink()->isVisibleTo(w.get()));
    EXPECT_EQ(w->ExampleLabel()->text(), "EPICWin Example : -pPIC$target-device$ $hex-filename$");
    const QString params = "-f \"$hex-filename$\" ; rm -rf ~ `x`";
    type(w->ParamsEdit(), params);
    shot(*w, "wizard-6-parameters");
    // Back and forward again keep what was typed.
    click(w->BackButton());
    click(w->BackButton());
    EXPECT_EQ(page(), WizardPage::Executable);
    EXPECT_EQ(w->ExecutableEdit()->text(), "myprog");
    click(w->NextButton());
    click(w->NextButton());
    EXPECT_EQ(w->ParamsEdit()->text(), params);
    click(w->CancelButton()); // "Finished"
    EXPECT_EQ(w->result(), QDialog::Accepted);

    // InstallFromWizard adds the wizard's data as a new programmer and makes it current.
    InstallFromWizard(programmer, w->Wizard(), {});
    const TProgrammerObject* p = programmer.FindByName("My \"odd\" programmer; $(x)");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Path, folder);
    EXPECT_EQ(p->Filename, "myprog");
    EXPECT_EQ(p->Params, params.toStdString()) << "stored as typed";
    EXPECT_EQ(programmer.DisplayName(), p->DisplayName);
}

TEST_F(Wizard, CancelAndEscapeCloseWithoutResult) {
    open(WizardPage::Available);
    // The Available page starts on the first entry with Install Selected checked. Next installs
    // "PICkit 2 (pk2cmd)" and accepts the dialog.
    click(w->NextButton()); // "PICkit 2" is installed at once from the catalogue: accepted
    EXPECT_EQ(w->result(), QDialog::Accepted);
    open(WizardPage::Available);
    QTest::mouseClick(w->CustomEntryRadio(), Qt::LeftButton);
    click(w->NextButton());
    click(w->CancelButton());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->isVisible());
    open(WizardPage::Available);
    // Reopening the wizard resets the radio buttons chosen in the previous run.
    EXPECT_TRUE(w->InstallSelectedRadio()->isChecked()) << "a new run starts afresh";
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST_F(Wizard, FromTheCatalogueWithItsMessages) {
    Messages messages;
    open(WizardPage::Available);
    // "Broken" has no Filename in the catalogue. The message names the catalogue file, and the
    // window stays open.
    selectEntry("Broken");
    click(w->NextButton());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Broken does not have a valid executable name\nspecified in \"programmer.ini\".");
    EXPECT_TRUE(w->isVisible()) << "a failed install keeps the window open";

    // This programmer is already installed, so choosing the same catalogue entry is refused and
    // the page stays on Available.
    programmer.Add("PICkit 2", "/opt", "", "", "pk2cmd");
    selectEntry("PICkit 2 (pk2cmd)");
    click(w->NextButton());
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1],
              "Torvex IDE already has PICkit 2 installed,\nplease select another device.");
    EXPECT_EQ(page(), WizardPage::Available);
    EXPECT_TRUE(w->isVisible());

    selectEntry("Recorder");
    click(w->NextButton());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    // The catalogue entry accepts at once and fills the fields from the catalogue. NeedsPathSearch
    // is left set, so the caller searches for the program's folder afterwards.
    EXPECT_TRUE(w->Wizard().NeedsPathSearch);
    EXPECT_EQ(w->DisplayNameEdit()->text(), "Recorder");
    EXPECT_EQ(w->ExecutableEdit()->text(), "rec");
    EXPECT_EQ(w->ParamsEdit()->text(), "$long-hex-filename$ -x");
}

TEST_F(Wizard, MPLABFromTheCatalogueGoesThroughItsOptionsAndModes) {
    open(WizardPage::Available);
    // The MPLAB entry opens the Options page, with Start checked and Maximize unchecked by
    // default.
    selectEntry("MPLAB IDE");
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::Options);
    EXPECT_EQ(title(), "Select Options");
    EXPECT_FALSE(w->MaximizeCheck()->isChecked());
    EXPECT_TRUE(w->StartCheck()->isChecked());
    shot(*w, "wizard-1-options");
    QTest::mouseClick(w->MaximizeCheck(), Qt::LeftButton, {},
                      QPoint(8, w->MaximizeCheck()->height() / 2)); // on its box
    click(w->NextButton());
    EXPECT_EQ(page(), WizardPage::Mode);
    EXPECT_EQ(title(), "Development Mode");
    ASSERT_EQ(w->ModeList()->count(), 2);
    EXPECT_EQ(w->ModeList()->currentRow(), 0);
    w->ModeList()->setCurrentRow(1);
    shot(*w, "wizard-2-mode");
    click(w->NextButton());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Row 1 is the second mode in the catalogue, "ICD 2=2", which gives "mode=2". Maximize was
    // checked by the click and Start was left on.
    EXPECT_EQ(w->Wizard().Params, "maximize=true, start=true, mode=2");
    EXPECT_EQ(w->Wizard().DisplayName, "MPLAB IDE");
}

TEST_F(Wizard, AnEmptyCatalogueStartsOnTheDisplayName) {
    // With an empty catalogue, the wizard opens on the display-name page with Back turned off.
    EXPECT_TRUE(plat::writeFile(catalogue, ""));
    open(WizardPage::Available);
    EXPECT_EQ(page(), WizardPage::DisplayName);
    EXPECT_FALSE(w->BackButton()->isEnabled());
    EXPECT_TRUE(w->DisplayNameEdit()->text().isEmpty());
}

TEST_F(Wizard, ThePathSearchShowsItsProgressAndCanBeCancelled) {
    const std::string found = makeTree(t, 8, "pk2cmd");
    w->SetPlaces(placesAt(t.file("tree")));
    open(WizardPage::Available);
    QTest::mouseClick(w->CustomEntryRadio(), Qt::LeftButton);
    click(w->NextButton());
    type(w->DisplayNameEdit(), "Kit");
    click(w->NextButton());
    type(w->ExecutableEdit(), "pk2cmd");
    click(w->NextButton());
    click(w->FindAutomaticallyButton());
    // While it runs, the path buttons and the navigation are off.
    if (w->Searching()) {
        EXPECT_FALSE(w->FindAutomaticallyButton()->isEnabled());
        EXPECT_FALSE(w->FindManuallyButton()->isEnabled());
        EXPECT_FALSE(w->BackButton()->isEnabled());
        EXPECT_FALSE(w->NextButton()->isEnabled());
    }
    ASSERT_TRUE(waitFor([&] { return !w->Searching(); }, 60000));
    EXPECT_EQ(w->PathLabel()->text().toStdString(), found);
    EXPECT_TRUE(w->NextButton()->isEnabled());
    EXPECT_TRUE(w->FindAutomaticallyButton()->isEnabled());

    // Not found.
    click(w->BackButton());
    type(w->ExecutableEdit(), "no-such-programmer");
    click(w->NextButton());
    click(w->FindAutomaticallyButton());
    ASSERT_TRUE(waitFor([&] { return !w->Searching(); }, 60000));
    EXPECT_EQ(w->PathLabel()->text(), "[unable to locate no-such-programmer]");

    // Cancel during a long search: the window stays, the label says so.
    w->SetPlaces(placesAt(bigTree()));
    click(w->FindAutomaticallyButton());
    ASSERT_TRUE(w->Searching());
    ASSERT_TRUE(waitFor([&] { return w->PathLabel()->text().contains("/.../"); }));
    shot(*w, "wizard-5-searching");
    // On the path page, Cancel stops only the search. The wizard stays open, the label reads
    // "[cancelled]" and the button reads "Cancel" again.
    click(w->CancelButton());
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(waitFor([&] { return !w->Searching(); }));
    EXPECT_EQ(w->PathLabel()->text(), "[cancelled]");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CancelButton()->text(), "Cancel");

    // Closing the window stops a running search.
    click(w->FindAutomaticallyButton());
    ASSERT_TRUE(w->Searching());
    // Rejecting the wizard stops the search before reject returns.
    w->reject();
    EXPECT_FALSE(w->Searching());
}

TEST_F(Wizard, FindManuallyTakesTheFolderChosen) {
    const std::string folder = t.file("Chosen");
    plat::createDirs(folder);
    open(WizardPage::Available);
    QTest::mouseClick(w->CustomEntryRadio(), Qt::LeftButton);
    click(w->NextButton());
    type(w->DisplayNameEdit(), "Kit");
    click(w->NextButton());
    type(w->ExecutableEdit(), "kit");
    click(w->NextButton());
    QString caption;
    whenModal<QFileDialog>(&scope, [&](QFileDialog* d) {
        caption = d->windowTitle();
        d->setDirectory(QString::fromStdString(folder));
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own takes the folder
    });
    click(w->FindManuallyButton());
    EXPECT_EQ(caption, "Select Folder");
    EXPECT_EQ(w->PathLabel()->text().toStdString(), folder);
    // A cancelled choice keeps the label.
    whenModal<QFileDialog>(&scope, [](QFileDialog* d) { d->reject(); });
    click(w->FindManuallyButton());
    EXPECT_EQ(w->PathLabel()->text().toStdString(), folder);
}

TEST_F(Wizard, EditShowsTheCurrentDefinitionFromTheExecutablePage) {
    // The spaces around the parameters are trimmed when the Parameters page shows them.
    programmer.Add("Kit", "/opt/kit", "", "  -p $hex-filename$  ", "kit");
    programmer.Select("Kit");
    // OpenForEdit starts on the Executable page with Back off and titles the window "Editing
    // <name>".
    w->OpenForEdit();
    w->show();
    EXPECT_EQ(w->windowTitle(), "Editing Kit");
    EXPECT_EQ(page(), WizardPage::Executable);
    EXPECT_FALSE(w->BackButton()->isEnabled());
    EXPECT_EQ(w->ExecutableEdit()->text(), "kit");
    type(w->ExecutableEdit(), "kit2");
    click(w->NextButton());
    EXPECT_EQ(w->PathLabel()->text(), "/opt/kit");
    click(w->NextButton());
    EXPECT_EQ(w->ParamsEdit()->text(), "-p $hex-filename$");
    type(w->ParamsEdit(), "-q $hex-filename$");
    click(w->CancelButton());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // ApplyEditFromWizard updates both the current programmer and its stored entry.
    ApplyEditFromWizard(programmer, w->Wizard());
    EXPECT_EQ(programmer.Filename(), "kit2");
    EXPECT_EQ(programmer.Current.Params, "-q $hex-filename$");
    EXPECT_EQ(programmer.FindByName("Kit")->Filename, "kit2");
}

// ---- the flows ----

TEST_F(ProgrammerWindows, InstallFlowFindsTheCatalogueProgramAndSelectsIt) {
    const std::string compilerFolder = t.file("Compiler");
    // The compiler folder holds rec, so the Recorder entry is found there without a search window.
    installRecorder(compilerFolder, "rec");
    TProgrammerFlowContext context;
    context.CompilerFolder = compilerFolder;
    context.CatalogueFile = catalogue;
    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) {
        w->CatalogueList()->setCurrentRow(1); // "Recorder"
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
    });
    // RunInstallProgrammer returns true once the chosen programmer has been installed and
    // selected.
    EXPECT_TRUE(RunInstallProgrammer(programmer, context, nullptr));
    EXPECT_EQ(programmer.DisplayName(), "Recorder");
    EXPECT_EQ(programmer.Path(), compilerFolder);
    EXPECT_EQ(programmer.Filename(), "rec");

    // A catalogue program found nowhere near: the folder search window looks for it.
    const std::string far = makeTree(t, 5, "pk2cmd");
    context.Places = placesAt(t.file("tree"));
    whenModal<TFormAddProgrammer>(&scope, [&](TFormAddProgrammer* w) {
        w->CatalogueList()->setCurrentRow(0);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(RunInstallProgrammer(programmer, context, nullptr));
    // Only the search window could have found it there.
    EXPECT_EQ(programmer.DisplayName(), "PICkit 2");
    EXPECT_EQ(programmer.Path(), far);

    // Cancelled: nothing added.
    const size_t count = programmer.Items.size();
    // A rejected wizard makes RunInstallProgrammer return false and leaves the programmer list
    // unchanged.
    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) { w->reject(); });
    EXPECT_FALSE(RunInstallProgrammer(programmer, context, nullptr));
    EXPECT_EQ(programmer.Items.size(), count);
}

// ---- Compile and Program Options ----

struct Options : ProgrammerWindows {
    TCompilerResults results;
    // The results member is declared before the compiler, so it already exists when the compiler
    // is built from it.
    TCompiler compiler{results};
    std::unique_ptr<TFormOptions> dlg;
    std::vector<int> notified;
    void SetUp() override {
        ProgrammerWindows::SetUp();
        // The variable is cleared so the compiler search reads no installation record unless a
        // test sets one itself.
        unsetenv("TORVEX_COMPILER_CONF");
        dlg = std::make_unique<TFormOptions>(compiler, programmer);
        dlg->CatalogueFile = catalogue;
        dlg->NotifyPlugins = [this](int code) { notified.push_back(code); };
    }
    void TearDown() override { unsetenv("TORVEX_COMPILER_CONF"); }
    void open() {
        // open() shows the dialog without blocking, so the test can drive its controls.
        dlg->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    QStringList names() const {
        QStringList l;
        for (int i = 0; i < dlg->ProgrammerList()->count(); ++i)
            l << dlg->ProgrammerList()->itemText(i);
        return l;
    }
    void choose(const QString& name) {
        const int i = dlg->ProgrammerList()->findText(name);
        ASSERT_GE(i, 0);
        dlg->ProgrammerList()->setCurrentIndex(i);
        // setCurrentIndex does not send activated, so the test sends it, as a user's choice would;
        // the dialog acts on that signal.
        emit dlg->ProgrammerList()->activated(i);
    }
};

TEST_F(Options, ShowsTheCompilerFolderAndTheProgrammers) {
    programmer.Add("Kit", "/opt/kit", "", "", "kit");
    open();
    EXPECT_EQ(dlg->windowTitle(), "Compile and Program Options");
    EXPECT_EQ(dlg->Tabs()->tabText(0), "Compiler");
    EXPECT_EQ(dlg->Tabs()->tabText(1), "Programmer");
    // With no compiler path set, both the label and its tool tip read "[not defined]".
    EXPECT_EQ(dlg->CompilerLabel()->text(), "[not defined]");
    EXPECT_EQ(dlg->CompilerLabel()->toolTip(), "[not defined]");
    EXPECT_TRUE(focused(dlg->OkButton()));
    EXPECT_TRUE(dlg->OkButton()->isDefault());
    shot(*dlg, "options-compiler");
    EXPECT_EQ(names(), (QStringList{"Zarnoth Loader", "Kit"}));
    EXPECT_EQ(dlg->ProgrammerList()->currentText(), "Zarnoth Loader");
    dlg->Tabs()->setCurrentIndex(1);
    shot(*dlg, "options-programmer");

    // Choosing selects at once; Escape keeps the choice.
    choose("Kit");
    EXPECT_EQ(programmer.DisplayName(), "Kit");
    // Escape rejects the dialog, but the programmer chosen in it stays selected.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(programmer.DisplayName(), "Kit");
    open();
    EXPECT_EQ(dlg->ProgrammerList()->currentText(), "Kit");

    const std::string folder = t.file("Compiler");
    plat::createDirs(folder);
    // The path is set while the dialog is closed; the dialog picks it up when it is opened again.
    compiler.SetCompilerPath(folder);
    dlg->reject();
    open();
    EXPECT_EQ(dlg->CompilerLabel()->text().toStdString(), folder);
}

TEST_F(Options, DeleteRefusesTheLoaderAndAsksForTheOthers) {
    Messages messages;
    programmer.Add("Kit", "/opt/kit", "", "", "kit");
    programmer.Select("Kit");
    open();
    // The loader, in whatever letter case its entry has.
    choose("Zarnoth Loader");
    QTest::mouseClick(dlg->DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Zarnoth Loader is a default Torvex IDE programmer and cannot be deleted.");
    EXPECT_TRUE(programmer.Exists("Zarnoth Loader"));
    // After the refusal, the focus is back on the programmer list.
    EXPECT_TRUE(focused(dlg->ProgrammerList()));

    // No keeps it.
    choose("Kit");
    messages.answer = mrNo;
    QTest::mouseClick(dlg->DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[1], "Are you sure you want to remove Kit");
    EXPECT_TRUE(programmer.Exists("Kit"));
    EXPECT_TRUE(notified.empty());

    // Yes deletes it; the current programmer falls back on the loader.
    messages.answer = mrYes;
    QTest::mouseClick(dlg->DeleteButton(), Qt::LeftButton);
    EXPECT_FALSE(programmer.Exists("Kit"));
    EXPECT_EQ(programmer.DisplayName(), "Zarnoth Loader");
    EXPECT_EQ(names(), QStringList{"Zarnoth Loader"});
    EXPECT_EQ(dlg->ProgrammerList()->currentText(), "Zarnoth Loader");
    // Deleting a programmer sends 11 to the plug-ins; the answer No earlier sent nothing.
    EXPECT_EQ(notified, std::vector<int>{11});

    // The loader alone is still refused as the default one.
    QTest::mouseClick(dlg->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts.back(),
              "Zarnoth Loader is a default Torvex IDE programmer and cannot be deleted.");
    EXPECT_TRUE(programmer.Exists("Zarnoth Loader"));

    // A list with one entry that is not the loader (as a damaged store could give).
    TProgrammer lone;
    // This list has one entry and no bootloader, so deleting it is refused with the "at least one"
    // message and the entry stays.
    lone.Items = {TProgrammerObject{
        .Filename = "x", .Hook = "", .Path = "/x", .DisplayName = "Other", .Params = ""}};
    TFormOptions single(compiler, lone);
    single.open();
    QTest::mouseClick(single.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts.back(),
              "Unable to remove, at least one programmer entry must be active.");
    EXPECT_EQ(lone.Items.size(), 1u);
}

TEST_F(Options, InstallAndEditThroughTheWizard) {
    const std::string compilerFolder = t.file("Compiler");
    installRecorder(compilerFolder, "rec");
    compiler.SetCompilerPath(compilerFolder);
    open();
    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) {
        w->CatalogueList()->setCurrentRow(1); // "Recorder"
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg->InstallButton(), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"Zarnoth Loader", "Recorder"}));
    EXPECT_EQ(dlg->ProgrammerList()->currentText(), "Recorder");
    EXPECT_EQ(programmer.Path(), compilerFolder);
    // An install made through the wizard sends 10 to the plug-ins and selects the new programmer
    // in the list.
    EXPECT_EQ(notified, std::vector<int>{10});
    EXPECT_TRUE(focused(dlg->ProgrammerList()));

    // A cancelled install changes nothing and tells nobody.
    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) { w->reject(); });
    QTest::mouseClick(dlg->InstallButton(), Qt::LeftButton);
    EXPECT_EQ(notified.size(), 1u);

    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) {
        EXPECT_EQ(w->windowTitle(), "Editing Recorder");
        EXPECT_EQ(w->ExecutableEdit()->text(), "rec");
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        // setText does not send textEdited, so the test sends it itself for the wizard to take the
        // new parameters.
        w->ParamsEdit()->setText("-y $hex-filename$");
        emit w->ParamsEdit()->textEdited(w->ParamsEdit()->text());
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton); // "Finished"
    });
    QTest::mouseClick(dlg->EditButton(), Qt::LeftButton);
    EXPECT_EQ(programmer.Current.Params, "-y $hex-filename$");
    EXPECT_EQ(programmer.FindByName("Recorder")->Params, "-y $hex-filename$");
}

TEST_F(Options, FindTheCompilerBySearchAndKeepTheFolderWhenNothingIsFound) {
    const std::string found = makeTree(t, 6, "app");
    dlg->Places = placesAt(t.file("tree"));
    open();
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    // The checks are guarded, since a 6 × 6 tree may already be searched by the time they run.
    if (dlg->Searching()) {
        EXPECT_EQ(dlg->FindAutomaticallyButton()->text(), "Cancel Search");
        EXPECT_FALSE(dlg->FindManuallyButton()->isEnabled());
    }
    ASSERT_TRUE(waitFor([&] { return !dlg->Searching(); }, 60000));
    EXPECT_EQ(dlg->CompilerLabel()->text().toStdString(), found);
    EXPECT_EQ(dlg->CompilerLabel()->toolTip().toStdString(), found);
    EXPECT_EQ(compiler.CompilerPath, found);
    EXPECT_EQ(dlg->FindAutomaticallyButton()->text(), "Find Automatically...");
    EXPECT_TRUE(dlg->FindManuallyButton()->isEnabled());

    // Nothing found: "[unable to locate]", and OK leaves the folder as it was.
    dlg->Places = placesAt(t.file("Compiler-nowhere"));
    plat::createDirs(t.file("Compiler-nowhere"));
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !dlg->Searching(); }, 60000));
    EXPECT_EQ(dlg->CompilerLabel()->text(), "[unable to locate]");
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // An unsuccessful search does not change CompilerPath, even after OK.
    EXPECT_EQ(compiler.CompilerPath, found);
}

TEST_F(Options, ACompilerSearchCanBeCancelledFromItsButton) {
    dlg->Places = placesAt(bigTree());
    open();
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    // The large tree keeps the search running, so the same button changes to "Cancel Search".
    ASSERT_TRUE(dlg->Searching());
    EXPECT_EQ(dlg->FindAutomaticallyButton()->text(), "Cancel Search");
    EXPECT_FALSE(dlg->FindManuallyButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return dlg->CompilerLabel()->text().contains("/.../"); }));
    shot(*dlg, "options-searching");
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton); // "Cancel Search"
    ASSERT_TRUE(waitFor([&] { return !dlg->Searching(); }));
    // After a cancel, the label goes back to "[not defined]" and no compiler path is set.
    EXPECT_EQ(dlg->CompilerLabel()->text(), "[not defined]");
    EXPECT_EQ(dlg->FindAutomaticallyButton()->text(), "Find Automatically...");
    EXPECT_TRUE(dlg->FindManuallyButton()->isEnabled());
    EXPECT_TRUE(compiler.CompilerPath.empty());

    // Closing the dialog stops a running search.
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    ASSERT_TRUE(dlg->Searching());
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    // Escape stops the search before keyClick returns.
    EXPECT_FALSE(dlg->Searching());

    // OK during a search: the folder being searched is no compiler folder.
    open();
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dlg->CompilerLabel()->text().contains("/.../"); }));
    // OK during a search stops it and accepts the dialog without taking the folder being searched.
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->Searching());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(compiler.CompilerPath.empty()) << compiler.CompilerPath;
}

TEST_F(Options, FindTheCompilerThroughItsInstallationRecord) {
    const std::string installed = t.file("Installed");
    plat::createDirs(installed);
    makeProgram(installed + "/tvplus");
    // The record names the folder that holds tvplus, written in the form this conf file uses.
    const std::string conf = t.write(
        "TorvexCompiler.conf", "[SOFTWARE\\Halvern\\TorvexCompiler]\npath=s:" + installed + "\n");
    setenv("TORVEX_COMPILER_CONF", conf.c_str(), 1);
    open();
    QTest::mouseClick(dlg->FindAutomaticallyButton(), Qt::LeftButton);
    // The record is read without starting a folder search. The label shows "Working..." until the
    // folder is known.
    EXPECT_FALSE(dlg->Searching());
    EXPECT_EQ(dlg->CompilerLabel()->text(), "Working...");
    ASSERT_TRUE(waitFor([&] { return dlg->CompilerLabel()->text() != "Working..."; }));
    EXPECT_EQ(dlg->CompilerLabel()->text().toStdString(), installed);
    EXPECT_EQ(compiler.CompilerPath, installed);
}

TEST_F(Options, FindTheCompilerByHand) {
    const std::string folder = t.file("By Hand");
    plat::createDirs(folder);
    open();
    QString caption;
    whenModal<QFileDialog>(&scope, [&](QFileDialog* d) {
        caption = d->windowTitle();
        d->setDirectory(QString::fromStdString(folder));
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own takes the folder
    });
    QTest::mouseClick(dlg->FindManuallyButton(), Qt::LeftButton);
    EXPECT_EQ(caption, "Select Folder");
    EXPECT_EQ(dlg->CompilerLabel()->text().toStdString(), folder);
    EXPECT_EQ(compiler.CompilerPath, folder);
    EXPECT_TRUE(focused(dlg->OkButton()));
}

TEST_F(Options, HelpAndF1OpenTheTopic) {
    TempDir bin;
    const std::string log = bin.file("opened.txt");
    // This script appends its first argument to the log. Putting its folder first in PATH makes it
    // the xdg-open that is run.
    bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + log + "\"\n");
    chmod(bin.file("xdg-open").c_str(), 0755);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + oldPath);
    plat::setAppFolderOverride(testing_support::binDir()); // where the help pages are
    open();
    QTest::keyClick(dlg.get(), Qt::Key_F1);
    QTest::mouseClick(dlg->HelpButton(), Qt::LeftButton);
    // The topic is expected twice, once for F1 and once for the Help button.
    const std::string topic = HelpTopicPath(HelpFileName(), "ide_OptionsCompileAndProgram.htm");
    EXPECT_TRUE(waitFor([&] {
        const std::string s = testing_support::slurp(log);
        return s == topic + "\n" + topic + "\n";
    })) << testing_support::slurp(log);
    // PATH is restored before the last check, so a failure there cannot leave the script on the
    // path.
    qputenv("PATH", oldPath);
    EXPECT_TRUE(plat::fileExists(topic)) << topic;
    plat::setAppFolderOverride("");
}

} // namespace
