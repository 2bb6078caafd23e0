// The compile and program commands on a real main window (offscreen): F9, F10 and F11 run the
// front end as a real child process, the results come back into the status bar, the results
// window and the editor.

#include "CompilerTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompileSession.h"
#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "explorer/cExplorer.h"
#include "explorer/cParseControl.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/TextUtil.h"
#include "programmers/cSearchThread.h"
#include "shell/cFileItem.h"
#include "shell/cSingleInstance.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitAbout.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainCompile.h"
#include "ui/UnitResults.h"
#include "ui/UnitVersionBuild.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <deque>
#include <gtest/gtest.h>

using compiler_test::makeCompilerFolder;
using compiler_test::setScript;
using testing_support::qtApp;
using testing_support::shot;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// Generous for a loaded machine: only a broken compilation waits this long.
constexpr int kLongMs = 60000;

/// Answers the message boxes in order and records their texts.
struct Prompts {
    std::deque<int> answers;
    QStringList texts;
    Prompts() {
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            texts << text;
            if (answers.empty())
                return int(mrCancel);
            int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~Prompts() { SetMessageDialogHandler({}); }
};

std::string lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += "' line " + std::to_string(i) + "\r\n";
    return s;
}

class MainCompile : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        compilerFolder = makeCompilerFolder(t.file("Compiler"), "");
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.tde"), "16F877,1024,45,20\r\n"));
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.asm"),
                            "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
        source = t.write("Work/Prog.bas", "include \"inc/lcd.inc\"\r\n" + lines(40));
        include = t.write("Work/Inc/LCD.inc", lines(80));
        main = std::make_unique<TMainForm>(env);
        main->resize(1000, 700);
        main->show();
        // The keys are the window's shortcuts: the window must be the active one.
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        env.Compiler->SetCompilerPath(compilerFolder);
        main->OpenFile(QString::fromStdString(source));
        // A program that is nowhere else is searched for here, not on the whole machine.
        plat::createDirs(t.file("Nowhere"));
        main->SetSearchPlaces(TSearchPlaces{{t.file("Nowhere")}, {}, {}});
    }
    void TearDown() override { main.reset(); }
    void succeedScript(const std::string& extra = "") {
        setScript(compilerFolder,
                  "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n" + extra);
    }
    TFileItem& page() { return *main->ActivePage(); }
    void pressKey(Qt::Key key) {
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main->Editor(), key);
    }
    /// Waits for the page's outline: it knows the include file once the background parse of
    /// the page has been taken over.
    bool waitForOutline() {
        return waitFor(
            [&] {
                std::vector<std::string> includes;
                main->ExplorerLink()->ModelOf(page()).IncludeFiles(source, includes);
                return !includes.empty();
            },
            kLongMs);
    }
    /// Another program sends the window a message it does not know and waits for its answer;
    /// true when it was answered (with 0). The program ends either way.
    bool sendToWindow(uint32_t msg) {
        plat::Process peer;
        plat::SpawnOptions options;
        options.captureOutput = true;
        if (!peer.start(compiler_test::standInProgram(),
                        {"--send", std::to_string(main->Handle()), std::to_string(msg),
                         std::to_string(kLongMs)},
                        options))
            return false;
        // The window answers from the event loop, which runs while this waits.
        if (!waitFor([&] { return !peer.running(); }, 2 * kLongMs))
            return false;
        return peer.readAllOutput() == "0\n";
    }
    /// Presses the key and waits until the compilation it starts has been shown (the window
    /// does not wait for it).
    void compileWith(Qt::Key key) {
        QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
        pressKey(key);
        EXPECT_TRUE(waitFor([&] { return finished.count() > 0; }, kLongMs))
            << "the compilation did not end";
    }

    TempDir t;
    std::string compilerFolder, source, include;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
};

} // namespace

TEST_F(MainCompile, F9SuccessShowsTheSummaryAndAdvancesTheBuild) {
    // The page's outline sets the device: it is awaited before the device is set by hand.
    ASSERT_TRUE(waitForOutline());
    env.SymbolDatabase.Override = true;
    env.SymbolDatabase.Device = "16F877";
    env.SymbolDatabase.Osc = 20;
    succeedScript();
    ASSERT_EQ(page().VersionBuild, 0);
    emit main->MenuView()->aboutToShow();
    EXPECT_FALSE(main->Action(ActionName::ViewResults)->isEnabled()); // nothing to show yet
    compileWith(Qt::Key_F9);
    emit main->MenuView()->aboutToShow();
    EXPECT_TRUE(main->Action(ActionName::ViewResults)->isEnabled());
    EXPECT_EQ(main->StatusText(), "Success : 1024 program words used, 45 variable bytes used");
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Ready);
    EXPECT_EQ(page().VersionBuild, 1);
    EXPECT_FALSE(main->Compiling());
    EXPECT_TRUE(main->menuBar()->isEnabled());
    // FullSummary is on by default: the summary opens.
    EXPECT_TRUE(main->ResultsPanelVisible());
    EXPECT_EQ(main->FormResults()->Face(), TResultsFace::Summary);
    EXPECT_EQ(main->FormResults()->VersionLabelText(), "version 0.0.0.1");
    EXPECT_EQ(main->FormResults()->TitleText(),
              "Compilation Success for Target Device 16F877 (20 MHz)");
    // The front end got the full path; the project file was written beside the source.
    EXPECT_NE(slurp(plat::joinPath(compilerFolder, "frontend.args")).find("arg=" + source + "\n"),
              std::string::npos);
    EXPECT_EQ(slurp(t.file("Work/Prog.tvp")),
              "' *** TORVEX IDE Project File ***\r\n\r\nDEVICE = 16F877\r\nXTAL   = 20\r\n");
    // The page information records the outcome.
    EXPECT_NE(slurp(t.file("Work/Prog.zni")).find("Build=1"), std::string::npos);
    QTest::qWait(400); // the bars have grown
    shot(*main, "compile-success");

    // Without version numbering the build number stays.
    page().VersionEnabled = false;
    compileWith(Qt::Key_F9);
    EXPECT_EQ(page().VersionBuild, 1);
    EXPECT_EQ(main->FormResults()->VersionLabelText(), "No version information (click to enable)");
    env.SymbolDatabase.Override = false;
}

TEST_F(MainCompile, WarningsOpenTheMessageList) {
    EXPECT_TRUE(plat::writeFile(plat::joinPath(compilerFolder, "ok.tde"),
                                "16F877,1024,45,20\r\nwarning at line [3] in file [" +
                                    plat::toLowerAscii(source) + "] *** unused ***\r\n"));
    succeedScript();
    compileWith(Qt::Key_F9);
    EXPECT_EQ(main->StatusText(), "Success : 1024 program words used, 45 variable bytes used");
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Warnings);
    EXPECT_TRUE(main->ResultsPanelVisible());
    EXPECT_EQ(main->FormResults()->Face(), TResultsFace::Messages);
    EXPECT_TRUE(main->FormResults()->CanToggle());

    // The results title's drop-down switches to the summary and back, then closes the panel.
    auto* menu = main->findChild<QMenu*>("PopResults");
    ASSERT_NE(menu, nullptr);
    auto* toggle = menu->findChild<QAction*>("PopToggleView");
    auto* close = menu->findChild<QAction*>("PopCloseResults");
    ASSERT_TRUE(toggle && close);
    emit menu->aboutToShow();
    EXPECT_TRUE(toggle->isEnabled());
    toggle->trigger();
    EXPECT_EQ(main->FormResults()->Face(), TResultsFace::Summary);
    EXPECT_EQ(page().ResultsView, TResultsFace::Summary);
    toggle->trigger();
    EXPECT_EQ(main->FormResults()->Face(), TResultsFace::Messages);
    close->trigger();
    EXPECT_FALSE(main->ResultsPanelVisible());
}

TEST_F(MainCompile, F9FailureListsMessagesAndOpensTheIncludeAtTheLine) {
    const std::string lowerInclude = plat::toLowerAscii(include);
    setScript(compilerFolder, "write .tde ERROR\\r\\nError at Line [45] In file [" + lowerInclude +
                                  "] *** Undefined symbol! ***\\r\\nWarning at Line [2] In file [" +
                                  plat::toLowerAscii(source) + "] Unused\\r\\n\nexit 1\n");
    compileWith(Qt::Key_F9);
    EXPECT_EQ(main->StatusText(), "Compilation errors");
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Error);
    EXPECT_TRUE(main->ResultsPanelVisible());
    EXPECT_EQ(main->FormResults()->Face(), TResultsFace::Messages);
    EXPECT_EQ(main->FormResults()->RowCount(), 2);
    // AutoError: the include file (not open before) is shown at its line, highlighted.
    EXPECT_EQ(main->ActiveFileName().toStdString(), include);
    int line = -1, index = -1;
    main->Editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 44);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(main->Editor()->firstVisibleLine(), 44);
    EXPECT_EQ(main->HighlightLine(), 45);
    EXPECT_EQ(main->HighlightBackground(), QColor(128, 0, 0));
    EXPECT_EQ(main->HighlightText(), QColor(255, 255, 255));
    EXPECT_NE(main->Editor()->markersAtLine(44), 0u);
    // The include file carries the results, so opening it shows the same messages.
    EXPECT_EQ(slurp(t.file("Work/Inc/LCD.tde")), slurp(t.file("Work/Prog.tde")));
    EXPECT_EQ(main->FormResults()->RowCount(), 2);
    shot(*main, "compile-failure");

    // Moving the caret without scrolling ends the highlight.
    main->Editor()->setCursorPosition(45, 0);
    EXPECT_TRUE(waitFor([&] { return main->HighlightLine() == 0; }, 5000));
    EXPECT_EQ(main->Editor()->markersAtLine(44), 0u);

    // Following the warning row goes back to the source's line 2.
    main->FormResults()->OnItemClick(main->FormResults()->Row(1));
    EXPECT_EQ(main->ActiveFileName().toStdString(), source);
    EXPECT_EQ(main->HighlightLine(), 2);
    EXPECT_EQ(main->HighlightBackground(), QColor(255, 255, 0));
}

TEST_F(MainCompile, ASuccessfulRecompileEndsTheErrorHighlight) {
    setScript(compilerFolder, "write .tde ERROR\\r\\nError at Line [3] In file [" +
                                  plat::toLowerAscii(source) +
                                  "] *** Syntax error ***\\r\\n\nexit 1\n");
    compileWith(Qt::Key_F9);
    ASSERT_EQ(main->HighlightLine(), 3);
    // The error is fixed without moving the caret, and the page compiles.
    succeedScript();
    compileWith(Qt::Key_F9);
    EXPECT_TRUE(main->StatusText().startsWith("Success")) << main->StatusText().toStdString();
    EXPECT_EQ(main->HighlightLine(), 0);
    EXPECT_EQ(main->Editor()->markersAtLine(2), 0u);
}

TEST_F(MainCompile, F9RightAfterOpeningUsesTheDeviceThePageDeclares) {
    // The environment's own device differs from the one the page declares.
    env.SymbolDatabase.Override = true;
    env.SymbolDatabase.Device = "16F84";
    env.SymbolDatabase.Osc = 4;
    const std::string declared =
        t.write("Work/Declared.bas", "DEVICE 16F877A\r\nXTAL = 20\r\nhigh portb.0\r\n");
    succeedScript();
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    main->OpenFile(QString::fromStdString(declared));
    // At once: the background parse of the new page cannot have been taken over yet.
    main->SpeedCompileClick();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, kLongMs));
    EXPECT_TRUE(main->StatusText().startsWith("Success")) << main->StatusText().toStdString();
    const std::string project = slurp(t.file("Work/Declared.tvp"));
    EXPECT_EQ(project.find("DEVICE"), std::string::npos) << project;
    EXPECT_EQ(project.find("XTAL"), std::string::npos) << project;
}

TEST_F(MainCompile, EscWhileThePageIsParsedEndsTheCompilationBeforeItRuns) {
    setScript(compilerFolder, "write .ran yes\n");
    const std::string other = t.write("Work/Other.bas", "DEVICE 16F877A\r\n");
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    main->OpenFile(QString::fromStdString(other));
    main->SpeedCompileClick();
    // A page just opened has no outline yet: the compilation waits for its parse.
    ASSERT_TRUE(main->Compiling());
    ASSERT_EQ(finished.count(), 0);
    QTest::keyClick(main->Editor(), Qt::Key_Escape);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(main->Compiling());
    // The parse that was waited for arrives later and starts nothing.
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(main->CompileSession().Running());
    EXPECT_FALSE(plat::fileExists(t.file("Work/Other.ran")));
}

TEST_F(MainCompile, FailureRemovesResultsLeftBesideTheIncludeFiles) {
    ASSERT_TRUE(waitForOutline());
    const std::string stale = t.write("Work/Inc/LCD.tde", "16F877,10,1,4\r\n");
    setScript(compilerFolder, "write .tde ERROR\\r\\nError at Line [3] In file [" +
                                  plat::toLowerAscii(source) +
                                  "] *** Syntax error ***\\r\\n\nexit 1\n");
    compileWith(Qt::Key_F9);
    EXPECT_EQ(main->StatusText(), "Compilation errors");
    // An include file not named in the errors no longer carries the old success.
    EXPECT_FALSE(plat::fileExists(stale));
}

TEST_F(MainCompile, WithoutAutoErrorTheSourceStays) {
    EditorOptions().AutoError = false;
    setScript(compilerFolder, "write .tde ERROR\\r\\nError at Line [45] In file [" +
                                  plat::toLowerAscii(include) + "] *** x ***\\r\\n\nexit 1\n");
    compileWith(Qt::Key_F9);
    EditorOptions().AutoError = true;
    EXPECT_EQ(main->StatusText(), "Compilation errors");
    EXPECT_EQ(main->ActiveFileName().toStdString(), source);
    EXPECT_EQ(main->HighlightLine(), 0);
}

TEST_F(MainCompile, CrashedFrontEndNeverReportsTheOldSuccess) {
    // A good build earlier left its results and HEX file.
    t.write("Work/Prog.tde", "16F877,1024,45,20\r\n");
    t.write("Work/Prog.hex", ":00000001FF\r\n");
    int launches = 0;
    main->SetProgrammerLauncher([&](const QString&, const QString&) { ++launches; });
    setScript(compilerFolder, "print giving up\ncrash\n");
    compileWith(Qt::Key_F10);
    EXPECT_EQ(main->StatusText(), "Compilation errors");
    EXPECT_EQ(launches, 0);
    ASSERT_GE(main->FormResults()->RowCount(), 1);
    EXPECT_TRUE(main->FormResults()->Row(0).Text.contains("stopped abnormally"));
}

TEST_F(MainCompile, HungCompilerIsCancelledWithEsc) {
    // The compiler starts at once only for a page whose outline is current.
    ASSERT_TRUE(waitForOutline());
    setScript(compilerFolder, "hang\n");
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    const std::string before = main->Editor()->text().toStdString();
    pressKey(Qt::Key_F9);
    // F9 returns at once; the window waits for the front end without waiting itself.
    EXPECT_TRUE(main->Compiling());
    EXPECT_EQ(main->StatusText(), "Compiling, please wait...");
    EXPECT_FALSE(main->menuBar()->isEnabled());
    // Typing does nothing while the compilation runs; Esc cancels.
    QTest::keyClick(main->Editor(), Qt::Key_A);
    EXPECT_TRUE(main->CompileSession().Running());
    QTest::keyClick(main->Editor(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, kLongMs));
    EXPECT_EQ(finished[0][0].toBool(), false);
    EXPECT_EQ(main->StatusText(), "Compilation cancelled");
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Ready);
    EXPECT_FALSE(main->ResultsPanelVisible());
    EXPECT_FALSE(main->Compiling());
    EXPECT_TRUE(main->menuBar()->isEnabled());
    EXPECT_EQ(main->Editor()->text().toStdString(), before);
}

TEST_F(MainCompile, MessagesAreAnsweredAndTheWindowPaintsWhileTheFrontEndRuns) {
    // The compiler starts at once only for a page whose outline is current.
    ASSERT_TRUE(waitForOutline());
    // The front end runs until the test lets it go.
    const std::string release = t.file("release");
    succeedScript();
    setScript(compilerFolder, "waitfile " + release + "\n" +
                                  slurp(plat::joinPath(compilerFolder, "frontend.conf")));
    // The busy sign is repainted each time it blinks.
    QWidget* panel = main->findChild<QWidget*>("StatusPanel0");
    ASSERT_NE(panel, nullptr);
    QLabel* busySign = panel->findChildren<QLabel*>().value(0);
    ASSERT_NE(busySign, nullptr);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    busySign->installEventFilter(&counter);
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    pressKey(Qt::Key_F9);
    ASSERT_TRUE(main->Compiling());

    // Another program sends the window a message (one it does not know) and waits for the
    // answer ...
    ASSERT_TRUE(sendToWindow(48879));
    // ... which came before the front end ended: it is still waiting to be let go.
    EXPECT_TRUE(main->Compiling());
    EXPECT_TRUE(main->CompileSession().Running());

    counter.paints = 0;
    ASSERT_TRUE(waitFor([&] { return counter.paints >= 2; }, kLongMs));
    EXPECT_TRUE(main->Compiling());
    shot(*main, "compile-busy");

    EXPECT_TRUE(plat::writeFile(release, ""));
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, kLongMs));
    EXPECT_TRUE(main->StatusText().startsWith("Success : "));
    EXPECT_EQ(page().VersionBuild, 1);
    // One outcome, shown once.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    busySign->removeEventFilter(&counter);
}

TEST_F(MainCompile, AFileHandedOverWhileCompilingOpensOnceAfterwards) {
    // The window hears a second start of the program while it compiles, but acts on it only
    // once the compilation is over.
    env.Instance = std::make_unique<TSingleInstance>();
    ASSERT_TRUE(env.Instance->Check(""));
    QSignalSpy handedOver(main.get(), &TMainForm::HandOverProcessed);
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    const std::string other = t.write("Work/other.bas", "x\r\n");
    const std::string release = t.file("release");
    succeedScript();
    setScript(compilerFolder, "waitfile " + release + "\n" +
                                  slurp(plat::joinPath(compilerFolder, "frontend.conf")));
    pressKey(Qt::Key_F9);
    ASSERT_TRUE(main->Compiling());
    plat::Process second;
    ASSERT_TRUE(second.start(testing_support::binDir() + "/TorvexIDE", {other}));
    ASSERT_TRUE(waitFor([&] { return !second.running(); }, kLongMs));
    EXPECT_EQ(second.exitCode(), 0);
    // A message sent after the hand-over is answered after it was read (the window reads its
    // messages in the order they came): the hand-over has arrived, and waits.
    ASSERT_TRUE(sendToWindow(48879));
    EXPECT_TRUE(main->Compiling());
    EXPECT_EQ(handedOver.count(), 0);
    EXPECT_EQ(main->ActiveFileName().toStdString(), source);

    EXPECT_TRUE(plat::writeFile(release, ""));
    ASSERT_TRUE(waitFor([&] { return handedOver.count() > 0; }, kLongMs));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(page().VersionBuild, 0); // the page shown is the handed-over file
    EXPECT_EQ(main->ActiveFileName().toStdString(), other);
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOver.count(), 1);
    int pagesOfOther = 0;
    for (int i = 0; i < main->PageCount(); ++i)
        pagesOfOther += main->PageAt(i)->FileName == other ? 1 : 0;
    EXPECT_EQ(pagesOfOther, 1);
    EXPECT_EQ(main->FindPage(QString::fromStdString(source))->VersionBuild, 1);
}

TEST_F(MainCompile, ReloadQuestionsWaitForTheCompilation) {
    Prompts prompts;
    prompts.answers = {mrYes};
    EditorOptions().FileChangePrompt = true;
    const std::string release = t.file("release");
    succeedScript();
    setScript(compilerFolder, "waitfile " + release + "\n" +
                                  slurp(plat::joinPath(compilerFolder, "frontend.conf")));
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    pressKey(Qt::Key_F9);
    ASSERT_TRUE(main->Compiling());
    // Another program changes the source, and the user comes back to the window: the question
    // could not be answered while the window's input is blocked, so it waits.
    EXPECT_TRUE(plat::writeFile(source, "' changed elsewhere\r\n"));
    const QString before = main->Editor()->text();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(prompts.texts.isEmpty());
    EXPECT_EQ(main->Editor()->text(), before);
    EXPECT_TRUE(plat::writeFile(release, ""));
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, kLongMs));
    EditorOptions().FileChangePrompt = false;
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_TRUE(prompts.texts[0].startsWith("The date or time stamp for "));
    EXPECT_EQ(main->Editor()->text().toStdString(), "' changed elsewhere\r\n");
}

TEST_F(MainCompile, HungCompilerIsCancelledWithTheButton) {
    ASSERT_TRUE(waitForOutline());
    setScript(compilerFolder, "hang\n");
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    pressKey(Qt::Key_F9);
    auto* button = main->findChild<QToolButton*>("ButtonCancelCompile");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }, kLongMs));
    EXPECT_EQ(main->StatusText(), "Compilation cancelled");
    EXPECT_FALSE(button->isVisible());
}

TEST_F(MainCompile, MissingCompilerIsReportedAndNothingRuns) {
    Prompts prompts;
    env.Compiler->SetCompilerPath(t.path()); // a folder without a front end
    plat::removeFile(plat::joinPath(compilerFolder, "tvplus"));
    // The folder search before the compilation (in the fixture's empty folder) finds nothing.
    pressKey(Qt::Key_F9);
    EXPECT_EQ(prompts.texts, QStringList{"Unable to locate compiler"});
    EXPECT_FALSE(plat::fileExists(t.file("Work/Prog.tvp")));
    EXPECT_EQ(main->StatusText(), "Ready");
}

TEST_F(MainCompile, AProjectFileThatCannotBeWrittenStopsTheCompilation) {
    // The project file's name is taken by a folder: the target cannot be written, and the
    // compiler would read an earlier one.
    succeedScript();
    ASSERT_TRUE(plat::createDirs(t.file("Work/Prog.tvp/x")));
    ASSERT_TRUE(waitForOutline());
    compileWith(Qt::Key_F9);
    EXPECT_TRUE(main->StatusText().startsWith("Unable to write the project file: "))
        << main->StatusText().toStdString();
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Error);
    EXPECT_FALSE(plat::fileExists(t.file("Work/Prog.hex"))); // the compiler did not run
    EXPECT_FALSE(main->Compiling());
}

TEST_F(MainCompile, AMovedCompilerIsFoundByTheFolderSearchAndUsed) {
    Prompts prompts;
    // The compiler went elsewhere: its folder search finds it by the compiler's program name.
    const std::string moved = makeCompilerFolder(t.file("Elsewhere/deep/Compiler"), "",
                                                 {"tvplus", env.Compiler->CompilerNames[0]});
    env.Compiler->SetCompilerPath(t.path());
    main->SetSearchPlaces(TSearchPlaces{{t.file("Elsewhere")}, {}, {}});
    succeedScript();
    for (const char* f : {"frontend.conf", "ok.tde", "ok.asm"})
        plat::copyFile(plat::joinPath(compilerFolder, f), plat::joinPath(moved, f), true);
    QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
    pressKey(Qt::Key_F9);
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, kLongMs));
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join("|").toStdString();
    EXPECT_EQ(env.Compiler->CompilerPath, moved);
    EXPECT_TRUE(plat::fileExists(plat::joinPath(moved, "frontend.args")))
        << "the front end of the folder found ran";
}

TEST_F(MainCompile, CompileAndProgramHandsTheHexFileToTheProgrammer) {
    // The window keeps working while it compiles: the page's outline, when it comes, sets the
    // current device. It is awaited first, so the device set below stays.
    ASSERT_TRUE(waitForOutline());
    succeedScript();
    // The default programmer is the bootloader; where it cannot be found the user is told so.
    compileWith(Qt::Key_F10);
    EXPECT_EQ(main->StatusText(), "Unable to locate programmer");
    std::vector<std::pair<QString, QString>> launched;
    main->SetProgrammerLauncher(
        [&](const QString& hex, const QString& device) { launched.emplace_back(hex, device); });
    env.SymbolDatabase.Device = "16F628A";
    compileWith(Qt::Key_F10);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].first.toStdString(), t.file("Work/Prog.hex"));
    EXPECT_EQ(launched[0].second, "16F628A");
    // F11 with a HEX file programs at once.
    pressKey(Qt::Key_F11);
    EXPECT_EQ(launched.size(), 2u);
}

TEST_F(MainCompile, F11WithoutHexFileAsksToCompileFirst) {
    Prompts prompts;
    std::vector<QString> launched;
    main->SetProgrammerLauncher(
        [&](const QString& hex, const QString&) { launched.push_back(hex); });
    succeedScript();
    prompts.answers = {mrNo};
    pressKey(Qt::Key_F11);
    ASSERT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(prompts.texts[0], "Torvex IDE is unable to locate 'Prog.hex'. Do you want to compile "
                                "and assemble 'Prog.bas' now?");
    EXPECT_TRUE(launched.empty());
    EXPECT_FALSE(plat::fileExists(t.file("Work/Prog.tde")));
    prompts.answers = {mrYes};
    compileWith(Qt::Key_F11);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].toStdString(), t.file("Work/Prog.hex"));
    // "Program" without a HEX file starts nothing and says nothing.
    plat::removeFile(t.file("Work/Prog.hex"));
    main->SetProgrammerLauncher({});
    main->SetStatus("Ready", TStatusImage::Ready);
    main->SpeedProgramClick();
    EXPECT_EQ(main->StatusText(), "Ready");
}

TEST_F(MainCompile, VersionDialogFromTheSummary) {
    succeedScript();
    compileWith(Qt::Key_F9);
    ASSERT_EQ(page().VersionBuild, 1);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFormBuildVersion*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->Box(0)->setText("2");
        dlg->Box(3)->setText("300");
        dlg->OkClick();
    });
    main->FormResults()->OnVersionClick();
    EXPECT_EQ(page().VersionMajor, 2);
    EXPECT_EQ(page().VersionBuild, 255);
    EXPECT_EQ(main->FormResults()->VersionLabelText(), "version 2.0.0.255");
    compileWith(Qt::Key_F9);
    EXPECT_EQ(main->FormResults()->VersionLabelText(), "version 2.0.1.0");
}

TEST_F(MainCompile, ResultsFollowThePageShown) {
    setScript(compilerFolder, "write .tde ERROR\\r\\nbroken\\r\\n\nexit 1\n");
    EditorOptions().AutoError = false;
    compileWith(Qt::Key_F9);
    EditorOptions().AutoError = true;
    EXPECT_EQ(main->FormResults()->RowCount(), 1);
    const std::string other = t.write("Work/other.bas", "x\r\n");
    main->OpenFile(QString::fromStdString(other));
    EXPECT_EQ(main->FormResults()->RowCount(), 0);
    EXPECT_EQ(main->StatusText(), "Ready");
    main->OpenFile(QString::fromStdString(source));
    EXPECT_EQ(main->FormResults()->RowCount(), 1);
    EXPECT_EQ(main->StatusText(), "Compilation errors");
}

TEST_F(MainCompile, DocumentsMenuAndAboutBoxLines) {
    QMenu* docs = main->findChild<QMenu*>("MenuDocuments");
    ASSERT_NE(docs, nullptr);
    emit main->MenuHelp()->aboutToShow();
    EXPECT_FALSE(docs->isEnabled());
    plat::createDirs(plat::joinPath(compilerFolder, "Docs/old"));
    EXPECT_TRUE(plat::writeFile(plat::joinPath(compilerFolder, "Docs/Manual.pdf"), "%PDF"));
    EXPECT_TRUE(plat::writeFile(plat::joinPath(compilerFolder, "Docs/read me.txt"), "x"));
    emit main->MenuHelp()->aboutToShow();
    EXPECT_TRUE(docs->isEnabled());
    QStringList captions;
    for (QAction* a : docs->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Manual", "read me"}));
    EXPECT_EQ(docs->actions()[0]->toolTip().toStdString(),
              plat::joinPath(compilerFolder, "Docs/Manual.pdf"));

    makeCompilerFolder(compilerFolder, "", {"tvplus", "app", "app_2"});
    TFormAbout about;
    main->FillAboutCompilerInfo(about);
    EXPECT_EQ(about.CompilerVersionText(), "Compiler version 2.1.0.7, 2.1.0.7");
    env.Compiler->SetCompilerPath(t.path());
    env.Compiler->FrontEndName = "none";
    main->FillAboutCompilerInfo(about);
    EXPECT_EQ(about.CompilerVersionText(), "TORVEX COMPILER IS NOT INSTALLED");
}

TEST_F(MainCompile, AboutBoxFindsTheBundledCompilerBeforeTheFirstCompile) {
    // A fresh profile: no compiler folder chosen yet, the compiler beside the program.
    const std::string programFolder = t.file("Program");
    makeCompilerFolder(programFolder, "", {"tvplus", "app"});
    plat::setAppFolderOverride(programFolder);
    env.Compiler->CompilerPath.clear();
    env.Compiler->IncludePath.clear();
    TFormAbout about;
    main->FillAboutCompilerInfo(about);
    plat::setAppFolderOverride({});
    EXPECT_EQ(about.CompilerVersionText(), "Compiler version 2.1.0.7");
    EXPECT_EQ(env.Compiler->CompilerPath, programFolder);
}

TEST_F(MainCompile, BundledCompilerBuildsTheBlinkSample) {
    const std::string bin = testing_support::binDir();
    if (!plat::fileExists(plat::joinPath(bin, "tvplus")) ||
        !plat::fileExists(plat::joinPath(bin, "app")))
        GTEST_SKIP() << "the bundled compiler is not built";
    env.Compiler->SetCompilerPath(bin);
    const std::string blink = t.write(
        "Samples/blink.bas", slurp(testing_support::sourceDir() + "/data/samples/blink.bas"));
    main->OpenFile(QString::fromStdString(blink));
    compileWith(Qt::Key_F9);
    EXPECT_TRUE(main->StatusText().startsWith("Success : ")) << main->StatusText().toStdString();
    EXPECT_TRUE(plat::fileExists(t.file("Samples/blink.hex")));
    EXPECT_TRUE(main->FormResults()->TitleText().contains("16F877A"));
}

TEST_F(MainCompile, F9RemovesTheJumpMark) {
    const std::string prog = t.write("Work/Marks.bas", "DIM counter AS BYTE\r\n" + lines(5));
    main->OpenFile(QString::fromStdString(prog));
    TExplorerLink& link = *main->ExplorerLink();
    const TExplorerItem* counter = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            counter = nullptr;
            const TExplorer* outline = link.Form().Model();
            for (int i = 0; outline && i < outline->Root().ChildCount(); ++i)
                for (int j = 0; j < outline->Root().Child(i)->ChildCount(); ++j)
                    if (outline->Root().Child(i)->Child(j)->Name == "counter")
                        counter = outline->Root().Child(i)->Child(j);
            return counter != nullptr && !link.Control().Running();
        },
        kLongMs));
    unsigned explorerMarkers = 0;
    for (int image = 3; image <= 11; ++image)
        explorerMarkers |= 1u << (TExplorerLink::kFirstMarker + image);
    link.Form().ClickItem(counter);
    ASSERT_NE(main->Editor()->markersAtLine(0) & explorerMarkers, 0u);
    succeedScript();
    compileWith(Qt::Key_F9);
    EXPECT_TRUE(main->StatusText().startsWith("Success : ")) << main->StatusText().toStdString();
    EXPECT_EQ(main->Editor()->markersAtLine(0) & explorerMarkers, 0u);
}
