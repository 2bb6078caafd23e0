#include "QtTestSupport.h"
#include "TestSupport.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "shell/cSingleInstance.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <gtest/gtest.h>

using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

std::string ideProgram() { return testing_support::binDir() + "/TorvexIDE"; }

/// The endpoints of a started IDE process appear once its main window exists.
bool windowAppeared(pid_t pid) {
    return waitFor([&] { return !plat::WindowsOfProcess(pid).empty(); }, 20000);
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
    EXPECT_EQ(main.StatusImageIndex(), 0);
    main.SetStatus("Compiling...", 1);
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
    TSettingsStore::ResetCurrentUser();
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
    TSettingsStore::ResetCurrentUser();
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
    TSettingsStore::ResetCurrentUser();
    EXPECT_EQ(TSettingsStore::CurrentUser().ReadString(SettingsKey("Editor"), "LastFile"), file);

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
    SymDatabase().DatabaseFolder = testing_support::binDir(); // where database.znd is installed
    TEnvironment env;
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
