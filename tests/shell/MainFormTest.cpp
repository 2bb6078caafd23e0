#include "QtTestSupport.h"
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "shell/cShellSettings.h"
#include "shell/cSingleInstance.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <Qsci/qsciscintilla.h>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::shot;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

std::string ideProgram() {
    return testing_support::binDir() + "/TorvexIDE";
}

/// The endpoints of a started IDE process appear once its main window exists.
bool windowAppeared(pid_t pid) {
    return waitFor([&] { return !plat::WindowsOfProcess(pid).empty(); }, 20000);
}

/// A settings file of this test's own, of a person who has started the program before (so the
/// window is not maximised for a first start).
struct KnownUser {
    KnownUser() {
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        std::unique_ptr<TSettingsStore> s = store();
        s->WriteBool(kSettingsRoot, "ZNSFTU", false);
        EXPECT_TRUE(s->Save());
    }
    /// The settings as the last environment left them in the file.
    static std::unique_ptr<TSettingsStore> store() { return TSettingsStore::OpenCurrentUser(); }
};

/// What a successful compilation leaves beside base.bas: its results and its assembler file.
void writeResults(const TempDir& t, const std::string& base) {
    t.write(base + ".tde", "16F877,1024,45,20\r\n");
    t.write(base + ".ASM", "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n");
}

QWidget* panel(QWidget& main, const char* name) {
    QWidget* w = main.findChild<QWidget*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

TEST(MainForm, LayoutCaptionAndStatus) {
    qtApp();
    TEnvironment env;
    TMainForm main(env);
    main.LoadFromRegistry();
    main.show();
    EXPECT_EQ(main.windowTitle(), "Torvex IDE - Untitled.bas"); // a new page when none is open
    EXPECT_EQ(main.StatusText(), "Ready");
    EXPECT_EQ(main.CurrentStatusImage(), TStatusImage::Ready);
    main.SetStatus("Compiling...", TStatusImage::Busy);
    main.RestoreStatus();
    EXPECT_EQ(main.StatusText(), "Ready");
    EXPECT_TRUE(main.ExplorerPanelVisible());
    EXPECT_FALSE(main.ResultsPanelVisible()); // hidden until there is something to show
    main.HideExplorerPanel();
    EXPECT_FALSE(main.ExplorerPanelVisible());
    main.ShowExplorerPanel();
    EXPECT_TRUE(main.ExplorerPanelVisible());
    ASSERT_NE(main.findChild<QWidget*>("StatusPanel2"), nullptr);
    EXPECT_EQ(main.findChild<QWidget*>("StatusPanel0")->width(), 348);
}

TEST(MainForm, SettingsThatCannotBeWrittenAtCloseAreSaid) {
    qtApp();
    TempDir t;
    // The settings' folder would have to be made below a plain file.
    const std::string blocker = t.write("plain", "x");
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    QStringList boxes;
    SetMessageDialogHandler([&](const QString& text, TMsgDlgType kind, unsigned) {
        EXPECT_EQ(kind, TMsgDlgType::Error);
        boxes << text;
        return int(mrOk);
    });
    {
        TEnvironment env;
        TMainForm main(env);
        main.LoadFromRegistry();
        main.show();
        main.close();
        EXPECT_TRUE(main.IsClosing()); // said, and closed all the same
    }
    SetMessageDialogHandler({});
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        QString::fromStdString("Unable to save the settings to " + blocker + "/config/")));
}

TEST(MainForm, SecondStartHandsItsFileToThisWindow) {
    qtApp();
    TEnvironment env;
    env.Instance = std::make_unique<TSingleInstance>();
    ASSERT_TRUE(env.Instance->Check(""));
    TMainForm main(env);
    main.show();
    QSignalSpy spy(&main, &TMainForm::HandOverProcessed);
    TempDir t;
    std::string file = t.write("blink.bas", "high portb.0\r\n");
    // A real second start of the program: it ends at once, without a window.
    auto second = plat::runProgram(ideProgram(), {file, "ignored.bas"}, 20000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).toString().toStdString(), file);
    EXPECT_EQ(main.ActiveFileName().toStdString(), file);
}

TEST(MainForm, TwoRealProcessesAndACrashedFirstCopy) {
    TempDir t;
    std::string file = t.write("lcd.bas", "print \"hi\"\r\n");
    plat::Process first;
    ASSERT_TRUE(first.start(ideProgram(), {}));
    ASSERT_TRUE(windowAppeared(first.pid()));
    auto second = plat::runProgram(ideProgram(), {file}, 20000);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->exitCode, 0);
    // Ask the first copy to close as a user would; it records its active file.
    // Messages to one window arrive in order, so the hand-over is handled before the close.
    uint32_t closeMsg = plat::RegisterWindowMessage(plat::kCloseRequestMessageName);
    for (auto w : plat::WindowsOfProcess(first.pid()))
        plat::PostMessage(w, closeMsg, 0, 0);
    ASSERT_TRUE(first.waitFor(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(TSettingsStore::OpenCurrentUser()->ReadString(SettingsKey("Editor"), "LastFile"),
              file);

    // A first copy killed outright leaves nothing that stops the next start.
    plat::Process crashed;
    ASSERT_TRUE(crashed.start(ideProgram(), {}));
    ASSERT_TRUE(windowAppeared(crashed.pid()));
    crashed.kill();
    crashed.waitFor(10000);
    plat::Process next;
    ASSERT_TRUE(next.start(ideProgram(), {}));
    EXPECT_TRUE(windowAppeared(next.pid())); // it is the first copy again: it has a window
    next.kill();
    next.waitFor(10000);
}

TEST(MainForm, ShownWindowLoadsTheKeywordDatabaseAndPaintsWithIt) {
    qtApp();
    TEnvironment env;
    env.SymbolDatabase.DatabaseFolder = testing_support::binDir(); // where database.znd is
    TMainForm main(env);
    main.LoadFromRegistry();
    main.show();
    EXPECT_EQ(main.NoticeText().toStdString(), ""); // no database load error to report
    QsciScintilla* ed = main.Editor();
    ed->setText("high portb.0\r\n");
    ASSERT_TRUE(waitFor([&] {
        ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        return ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0L) != 0;
    }));
    // "high" and "portb" are painted in styles of their own, not the default.
    long highStyle = ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0L);
    long portStyle = ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 5L);
    EXPECT_NE(highStyle, portStyle);
}

TEST(MainForm, SigtermEndsTheProgramTheNormalWay) {
    TempDir t;
    std::string file = t.write("lcd.bas", "print \"hi\"\r\n");
    plat::Process ide;
    ASSERT_TRUE(ide.start(ideProgram(), {file}));
    ASSERT_TRUE(windowAppeared(ide.pid()));
    // A logout or `kill`: the window closes as if the person had closed it.
    ASSERT_EQ(::kill(ide.pid(), SIGTERM), 0);
    ASSERT_TRUE(ide.waitFor(20000));
    EXPECT_FALSE(ide.killedBySignal());
    EXPECT_EQ(ide.exitCode(), 0);
    const std::unique_ptr<TSettingsStore> store = TSettingsStore::OpenCurrentUser();
    EXPECT_TRUE(store->ReadString(SettingsKey("Editor"), "LastFile"));
    EXPECT_FALSE(IsFirstRun(*store)); // the next start is not a first run
    EXPECT_EQ(testing_support::slurp(file), "print \"hi\"\r\n");
}

TEST(MainForm, TheFirstRunOpensTheFileNamedAfterTheToolkitsOptions) {
    // A fresh user (no settings written yet) opens a program from a terminal with a style of
    // their choice: the toolkit takes "-style fusion", the program opens the file.
    TempDir t;
    const std::string file = t.write("blink.bas", "high portb.0\r\n");
    plat::removeFile(TSettingsStore::CurrentUserFileName());
    plat::Process ide;
    ASSERT_TRUE(ide.start(ideProgram(), {"-style", "fusion", file}));
    ASSERT_TRUE(windowAppeared(ide.pid()));
    ASSERT_EQ(::kill(ide.pid(), SIGTERM), 0);
    ASSERT_TRUE(ide.waitFor(20000));
    EXPECT_EQ(ide.exitCode(), 0);
    EXPECT_EQ(TSettingsStore::OpenCurrentUser()->ReadString(SettingsKey("Editor"), "LastFile"),
              file);
}

TEST(MainForm, SighupWithoutAPersonKeepsUnsavedPagesAsideAndCloses) {
    qtApp();
    TempDir t;
    const std::string file = t.write("motor.bas", "high portb.0\r\n");
    plat::removeFile(TSettingsStore::CurrentUserFileName());
    TEnvironment env;
    TMainForm main(env);
    WatchTerminationSignals(main);
    main.LoadFromRegistry();
    main.show();
    main.OpenFile(QString::fromStdString(file));
    const std::string typed = "low portb.0\r\n";
    main.Editor()->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, typed.size(), typed.c_str());
    ASSERT_TRUE(main.ActivePage()->Modified());
    const std::string text(main.ActivePage()->Text().View());

    // Offscreen nobody can answer the save question.
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(waitFor([&] { return main.IsClosing(); }, 20000));
    // The user's file is as it was; the unsaved text is kept in the data folder.
    EXPECT_EQ(testing_support::slurp(file), "high portb.0\r\n");
    const std::string kept = plat::joinPath(TMainForm::RecoveredFolder(), "motor.bas");
    EXPECT_EQ(testing_support::slurp(kept), text);
    // The settings were written.
    EXPECT_FALSE(IsFirstRun(*TSettingsStore::OpenCurrentUser()));
    plat::removeFile(kept);
}

TEST(MainForm, AStoredResultsHeightIsClampedToTheWindow) {
    qtApp();
    KnownUser user;
    TempDir t;
    const std::string file = t.write("Prog.bas", "high portb.0\r\n");
    writeResults(t, "Prog");
    // A height no window of this size can give (a larger screen, or a damaged file).
    t.write("Prog.zni", "[Results]\r\nVisible=1\r\nHeight=5000\r\nView=2\r\n");
    TEnvironment env;
    TMainForm main(env);
    main.LoadFromRegistry();
    main.resize(1000, 700);
    main.show();
    main.OpenFile(QString::fromStdString(file));
    ASSERT_TRUE(main.ResultsPanelVisible());
    QWidget* program = panel(main, "PanelDockProgram");
    QWidget* results = panel(main, "PanelDockResults");
    EXPECT_GE(program->height(), 150) << "results " << results->height();
    EXPECT_GE(results->height(), 46);
    shot(main, "results-height-clamped");
    // What the page stores is what this window could show.
    main.close();
    ASSERT_TRUE(main.IsClosing());
    const int stored = TIniFile(t.file("Prog.zni")).ReadInteger("Results", "Height", -1);
    EXPECT_GE(stored, 46);
    EXPECT_LE(stored, main.height() - 150);
}

TEST(MainForm, ResultsHeightSurvivesRestartsAndNewPages) {
    qtApp();
    KnownUser user;
    TempDir t;
    std::vector<std::string> files;
    for (const char* name : {"A.bas", "B.bas", "C.bas"}) {
        files.push_back(t.write(name, "high portb.0\r\n"));
        writeResults(t, plat::changeFileExt(name, ""));
    }
    t.write("B.zni", "[Results]\r\nVisible=1\r\nHeight=120\r\nView=2\r\n");
    for (int start = 0; start < 2; ++start) {
        TEnvironment env;
        TMainForm main(env);
        main.LoadFromRegistry();
        main.resize(1000, 700);
        main.show();
        if (start == 0)
            for (const auto& f : files)
                main.OpenFile(QString::fromStdString(f));
        // A new page, closed again: an older page becomes active and shows its results.
        main.FileNewClick();
        main.FileCloseClick();
        main.ActivatePageByName(QString::fromStdString(files[1]));
        ASSERT_TRUE(main.ResultsPanelVisible()) << start;
        EXPECT_EQ(panel(main, "PanelDockResults")->height(), 120) << start;
        EXPECT_EQ(main.ResultsPanelHeight(), 120) << start;
        main.close();
        ASSERT_TRUE(main.IsClosing());
        for (const char* zni : {"A.zni", "B.zni", "C.zni"}) {
            const int stored = TIniFile(t.file(zni)).ReadInteger("Results", "Height", 117);
            EXPECT_LE(stored, 700 - 150) << zni << " after start " << start;
        }
    }
}

TEST(MainForm, ExplorerWidthStaysFromStartToStartAndFitsTheWindow) {
    qtApp();
    KnownUser user;
    const std::string key = SettingsKey("CodeEx");
    std::vector<int> widths;
    for (int start = 0; start < 3; ++start) {
        TEnvironment env;
        TMainForm main(env);
        main.LoadFromRegistry();
        main.show();
        main.close();
        ASSERT_TRUE(main.IsClosing());
        widths.push_back(user.store()->ReadInteger(key, "Width").value_or(-1));
    }
    EXPECT_EQ(widths, (std::vector<int>{185, 185, 185}));

    // A width wider than the window leaves the editor its room.
    {
        std::unique_ptr<TSettingsStore> s = user.store();
        s->WriteInteger(key, "Width", 3000);
        ASSERT_TRUE(s->Save());
    }
    TEnvironment env;
    TMainForm main(env);
    main.LoadFromRegistry();
    main.resize(1000, 700);
    main.show();
    EXPECT_GE(panel(main, "PanelDockProgram")->width(), 200);
    EXPECT_LT(panel(main, "PanelDockExplorer")->width(), 1000 - 200);
}

TEST(MainForm, EveryTabShowsAfterARestartWithManyPages) {
    qtApp();
    KnownUser user;
    TempDir t;
    std::vector<std::string> files;
    for (int i = 1; i <= 9; ++i)
        files.push_back(t.write("prog" + std::to_string(i) + ".bas", "high portb.0\r\n"));
    for (int start = 0; start < 2; ++start) {
        TEnvironment env;
        TMainForm main(env);
        main.LoadFromRegistry();
        // A desktop shows the window at its stored size first and maximises it afterwards.
        main.resize(500, 400);
        main.show();
        if (start == 0)
            for (const auto& f : files)
                main.OpenFile(QString::fromStdString(f));
        QCoreApplication::processEvents();
        main.resize(1400, 800);
        QTabBar* tabs = main.PageTabs();
        ASSERT_GE(tabs->count(), 9) << start;
        // Laid out, the row is as wide as its tabs: none is scrolled out of sight.
        ASSERT_TRUE(waitFor([&] { return tabs->width() >= tabs->sizeHint().width(); }, 5000))
            << "start " << start << ": tab row " << tabs->width() << " of "
            << tabs->sizeHint().width();
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_GE(tabs->tabRect(i).left(), 0) << start << " tab " << i;
            EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << start << " tab " << i;
        }
        main.close();
        ASSERT_TRUE(main.IsClosing());
    }
}

TEST(MainForm, StatusPanelsShowLongNumbersWhole) {
    qtApp();
    KnownUser user;
    TEnvironment env;
    TMainForm main(env);
    main.LoadFromRegistry();
    main.resize(1200, 700);
    main.show();
    // Line 20,007, column 20,022: the caret panel's text.
    std::string text;
    for (int i = 1; i < 20007; ++i)
        text += "x\r\n";
    text += std::string(20030, 'a') + "\r\n";
    main.Editor()->setText(QString::fromStdString(text));
    main.Editor()->setCursorPosition(20006, 20021);
    auto* caret = main.findChild<QLabel*>("StatusText1");
    auto* status = main.findChild<QLabel*>("StatusText0");
    ASSERT_TRUE(caret && status);
    // The editor reports the caret's move when it updates.
    EXPECT_TRUE(waitFor([&] { return caret->text() == "Ln 20007 : Col 20022"; }, 5000))
        << caret->text().toStdString();
    main.SetStatus("Success : 1234567 program words used, 45678 variable bytes used",
                   TStatusImage::Warnings);
    for (QLabel* label : {caret, status}) {
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_TRUE(waitFor([&] { return label->width() >= needed; }, 5000))
            << label->text().toStdString() << ": " << label->width() << " of " << needed;
    }
    shot(main, "status-long-numbers");
}
