// Programming from a real main window (offscreen): "Compile and Program" compiles a sample with
// the bundled compiler and starts the programmer with its HEX file and device; the bootloader
// commands start the bootloader with their switches; the "Program" drop-down and the loader
// items follow the current programmer.

#include "ProgrammerTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "language/cSymDatabase.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammers.h"
#include "programmers/cSearchThread.h"
#include "shell/cFileItem.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainProgram.h"
#include "ui/cActionNames.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <cstdlib>
#include <gtest/gtest.h>

using programmer_test::installRecorder;
using programmer_test::readRecord;
using programmer_test::waitForRecord;
using testing_support::qtApp;
using testing_support::shot;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;
using Args = std::vector<std::string>;

namespace {

// Returns true only when all three programs the compile-and-program tests start are present in the
// test binary folder: tvplus, app and ZNLoader/znloader. The tests that need them skip instead of
// failing when any one is missing.
bool bundledCompilerBuilt() {
    const std::string bin = testing_support::binDir();
    return plat::fileExists(plat::joinPath(bin, "tvplus")) &&
           plat::fileExists(plat::joinPath(bin, "app")) &&
           plat::fileExists(plat::joinPath(bin, "ZNLoader/znloader"));
}

class MainProgram : public ::testing::Test {
protected:
    // The steps run in this order for a reason. The settings file is removed and reloaded before
    // TMainForm is built, so the window starts from default settings, where the current programmer
    // is "Zarnoth Loader". The app folder override is set before the window exists, so the window
    // looks for the bootloader under bin.
    void SetUp() override {
        qtApp();
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        // The installed layout: the IDE, the compiler and the bootloader folder together.
        plat::setAppFolderOverride(bin);
        main = std::make_unique<TMainForm>(env);
        main->resize(1000, 700);
        main->show();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        // The window must be active because pressKey sends F10 and F11 to the editor, and those
        // shortcuts only reach an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // Pointing the compiler at bin makes F10 compile with the tvplus found there.
        env.Compiler->SetCompilerPath(bin);
        blink = t.write("My Samples/blink.bas",
                        slurp(testing_support::sourceDir() + "/data/samples/blink.bas"));
        // The expected HEX path is the sample path with its extension changed. For example,
        // <temp>/My Samples/blink.bas gives <temp>/My Samples/blink.hex, which the tests compare
        // with the programmer's arguments.
        hex = plat::changeFileExt(blink, ".hex");
        main->OpenFile(QString::fromStdString(blink));
        // The device is set on the symbol database directly. A $target-device$ in a programmer's
        // parameters then becomes 16F877A, as in "-PPIC16F877A".
        env.SymbolDatabase.Device = "16F877A";
        // These are the same two numbers the process tests pass to CloseProgrammerProcess as
        // TClosePolls{5, 20}.
        main->ProgramState().Polls = {5, 20};
        // A program that is nowhere else is searched for here, not on the whole machine.
        plat::createDirs(t.file("Nowhere"));
        // The only search root is an empty folder, so a programmer that is not in its own folder
        // is reported missing at once.
        main->SetSearchPlaces(TSearchPlaces{{t.file("Nowhere")}, {}, {}});
    }
    // The window is destroyed first, which closes any programmer it started (see
    // ClosingTheWindowClosesTheProgrammer). Then ZNLOADER_LOG and the app folder override are
    // cleared so the next test does not inherit them.
    void TearDown() override {
        main.reset();
        unsetenv("ZNLOADER_LOG");
        plat::setAppFolderOverride("");
    }
    void pressKey(Qt::Key key) {
        // The window is made active again before each key, since shortcuts only reach the active
        // window.
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main->Editor(), key);
    }
    /// Presses the key and waits until the compilation it starts has been shown and its
    /// command has gone on (the window does not wait for the compiler).
    void compileWith(Qt::Key key) {
        // The spy exists before the key is pressed, so a CompileFinished signal sent quickly is
        // still counted. The wait allows up to 120 seconds.
        QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
        pressKey(key);
        EXPECT_TRUE(waitFor([&] { return finished.count() > 0; }, 120000))
            << "the compilation did not end";
    }
    /// A stand-in programmer that records its arguments, made the current programmer.
    std::string useRecorder(const std::string& params) {
        // The recording program is copied as "rec" into <temp>/Programmer. It writes argrec.out in
        // that folder when it runs.
        const std::string folder = t.file("Programmer");
        installRecorder(folder, "rec");
        main->Programmer().Add("Recorder", folder, "", params, "rec");
        // Selecting by display name makes the recorder the current programmer for F10, F11 and the
        // Program action.
        main->Programmer().Select("Recorder");
        // RefreshLoaderCommands is needed so the loader actions follow the new current programmer;
        // with a programmer other than the bootloader they turn off.
        main->RefreshLoaderCommands();
        return folder;
    }
    /// The drop-down as it opens.
    QList<QAction*> openDropDown() {
        // Emitting aboutToShow makes the window rebuild the drop-down as it would when the user
        // opens it. The actions are read only after that.
        emit main->ProgrammerMenu()->aboutToShow();
        return main->ProgrammerMenu()->actions();
    }

    const std::string bin = testing_support::binDir();
    TempDir t;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    std::string blink, hex;
};

} // namespace

TEST_F(MainProgram, F10ProgramsTheSampleThroughTheBootloader) {
    if (!bundledCompilerBuilt())
        GTEST_SKIP() << "the bundled compiler is not built";
    const std::string log = t.file("znloader.log");
    // With ZNLOADER_LOG set, the bootloader appends its output to this file. A line containing
    // "exit=" marks that it has ended.
    setenv("ZNLOADER_LOG", log.c_str(), 1);
    // This is a precondition: after the settings reset, the bootloader is the current programmer.
    ASSERT_EQ(main->Programmer().Current.DisplayName, "Zarnoth Loader");
    compileWith(Qt::Key_F10);
    EXPECT_TRUE(main->StatusText().startsWith("Success : ")) << main->StatusText().toStdString();
    ASSERT_TRUE(plat::fileExists(hex));
    // F10 does not wait for the programmer, so the test polls the log until the loader has ended.
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("exit=") != std::string::npos; }));
    const std::string text = slurp(log);
    EXPECT_NE(text.find("znloader: program " + hex + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("would program "), std::string::npos) << text;
    EXPECT_NE(text.find("exit=0\n"), std::string::npos) << text;
    // The bootloader was found beside the programs and its folder kept.
    EXPECT_EQ(main->Programmer().Current.Path, bin + "/ZNLoader");
    EXPECT_TRUE(main->StatusText().startsWith("Success : "));
    shot(*main, "f10-bootloader");
}

TEST_F(MainProgram, F10F11AndProgramStartTheCurrentProgrammer) {
    if (!bundledCompilerBuilt())
        GTEST_SKIP() << "the bundled compiler is not built";
    // The expected arguments follow from this template. $target-device$ becomes 16F877A, giving
    // "-PPIC16F877A". $long-hex-filename$ becomes the full HEX path, giving "-F<hex>". "-M" passes
    // through unchanged.
    const std::string folder = useRecorder("-PPIC$target-device$ -F$long-hex-filename$ -M");
    compileWith(Qt::Key_F10);
    auto rec = waitForRecord(folder);
    ASSERT_TRUE(rec) << main->StatusText().toStdString();
    EXPECT_EQ(rec->args, (Args{"-PPIC16F877A", "-F" + hex, "-M"}));
    EXPECT_EQ(rec->cwd, folder);

    // The record is deleted between starts so waitForRecord cannot return the previous start's
    // record.
    plat::removeFile(plat::joinPath(folder, "argrec.out"));
    // F11 is pressed without waiting for a compilation. The new record shows the same programmer
    // started with the same arguments.
    pressKey(Qt::Key_F11);
    rec = waitForRecord(folder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->args, (Args{"-PPIC16F877A", "-F" + hex, "-M"}));

    plat::removeFile(plat::joinPath(folder, "argrec.out"));
    main->Action(ActionName::Program)->trigger();
    EXPECT_TRUE(waitForRecord(folder));
}

TEST_F(MainProgram, ProgrammerProblemsShowInTheStatusBar) {
    // No compiler is needed here: the HEX file is written directly.
    EXPECT_TRUE(plat::writeFile(hex, programmer_test::kValidHex));
    // The folder does not exist, and the program name is not in the search places set up in SetUp.
    // The window therefore reports "Unable to locate programmer" with the error image.
    main->Programmer().Add("Nowhere", t.file("No such folder"), "", "$hex-filename$",
                           "surely-not-a-program-anywhere");
    main->Programmer().Select("Nowhere");
    main->SpeedProgramClick();
    EXPECT_EQ(main->StatusText(), "Unable to locate programmer");
    EXPECT_EQ(main->CurrentStatusImage(), TStatusImage::Error);

    useRecorder("-P$target-device$");
    // A device name containing "; reboot" is refused with "Invalid device name" before anything
    // starts. readRecord finds no argrec.out at once, so the recorder never ran.
    env.SymbolDatabase.Device = "16F877A; reboot";
    main->SpeedProgramClick();
    EXPECT_EQ(main->StatusText(), "Invalid device name");
    EXPECT_FALSE(readRecord(t.file("Programmer")));
}

TEST_F(MainProgram, LoaderCommandsStartTheBootloaderWithTheirSwitches) {
    // A stand-in bootloader in the bootloader folder of another program folder.
    const std::string app = t.file("App");
    const std::string loaderFolder = plat::joinPath(app, "ZNLoader");
    installRecorder(loaderFolder, "znloader");
    // From here the bootloader is looked up in App/ZNLoader, where the recording program was
    // installed as znloader.
    plat::setAppFolderOverride(app);
    struct Case {
        const char* action;
        Args switches;
    };
    const Case cases[] = {
        {ActionName::ViewLoader, {"-iwindow"}},
        {ActionName::ViewLoaderOptions, {"-ioptions"}},
        {ActionName::LoaderVerify, {"-iverify"}},
        {ActionName::LoaderRead, {"-iread", "-winshow"}},
        {ActionName::LoaderInformation, {"-iinformation"}},
        {ActionName::LoaderErase, {"-ierase"}},
    };
    for (const auto& c : cases) {
        plat::removeFile(plat::joinPath(loaderFolder, "argrec.out"));
        QAction* a = main->Action(c.action);
        ASSERT_TRUE(a) << c.action;
        // Loader actions are refreshed before each check, since their enabled and visible state
        // depends on whether the bootloader can be found.
        main->RefreshLoaderCommands();
        ASSERT_TRUE(a->isEnabled() && a->isVisible()) << c.action;
        a->trigger();
        const auto rec = waitForRecord(loaderFolder);
        ASSERT_TRUE(rec) << c.action;
        // The HEX path comes first, then the switches. For example, LoaderRead gives {hex,
        // "-iread", "-winshow"}.
        Args expected{hex};
        expected.insert(expected.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(rec->args, expected) << c.action;
        EXPECT_EQ(rec->cwd, loaderFolder) << c.action;
    }
    // None of the six starts left an error in the status bar.
    EXPECT_NE(main->CurrentStatusImage(), TStatusImage::Error) << main->StatusText().toStdString();
}

TEST_F(MainProgram, TheRealBootloaderVerifiesTheHexFile) {
    if (!bundledCompilerBuilt())
        GTEST_SKIP() << "the bootloader stand-in is not built";
    EXPECT_TRUE(plat::writeFile(hex, programmer_test::kValidHex));
    const std::string log = t.file("znloader.log");
    setenv("ZNLOADER_LOG", log.c_str(), 1);
    main->Action(ActionName::LoaderVerify)->trigger();
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("exit=") != std::string::npos; }));
    // "3 records" matches the three lines of kValidHex: two data records and the end record.
    EXPECT_NE(slurp(log).find("znloader: verify " + hex + "\nHEX file: 3 records"),
              std::string::npos)
        << slurp(log);
}

TEST_F(MainProgram, AnEndedLoaderIsReapedWithoutANextStart) {
    if (!bundledCompilerBuilt())
        GTEST_SKIP() << "the bootloader stand-in is not built";
    EXPECT_TRUE(plat::writeFile(hex, programmer_test::kValidHex));
    const std::string log = t.file("znloader.log");
    setenv("ZNLOADER_LOG", log.c_str(), 1);
    main->Action("LoaderInformation")->trigger();
    // The window records the started loader's process id as soon as the action is triggered.
    const pid_t pid = pid_t(main->ProgramState().ProgrammerProcess.ProcessId);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("exit=") != std::string::npos; }));
    // An ended child that nobody waits for stays in the process table as a zombie; once it
    // is reaped, its entry is gone.
    const std::string entry = "/proc/" + std::to_string(pid);
    // This check reads /proc, so it is Linux-specific. It allows 20 seconds for the window to reap
    // the loader without another loader being started.
    EXPECT_TRUE(waitFor([&] { return !plat::dirExists(entry); }, 20000))
        << "the ended loader was left as a zombie";
}

TEST_F(MainProgram, LoaderItemsFollowTheCurrentProgrammerAndTheBootloader) {
    const char* buttons[] = {ActionName::LoaderRead, ActionName::LoaderVerify,
                             ActionName::LoaderErase, ActionName::LoaderInformation};
    auto buttonsEnabled = [&] {
        int n = 0;
        for (const char* b : buttons)
            n += main->Action(b)->isEnabled();
        return n;
    };
    // With the bootloader current by default, all four loader buttons start enabled.
    EXPECT_EQ(buttonsEnabled(), 4);
    EXPECT_EQ(main->Action(ActionName::LoaderVerify)->toolTip(), "Loader Verify");
    EXPECT_EQ(main->Action(ActionName::LoaderErase)->toolTip(), "Loader Erase MCU");
    useRecorder("$hex-filename$");
    EXPECT_EQ(buttonsEnabled(), 0);
    // Selecting the bootloader again by its exact display name turns all four buttons back on.
    main->SelectProgrammerClick("Zarnoth Loader");
    EXPECT_EQ(buttonsEnabled(), 4);
    // A plug-in redirect turns the loader buttons off even while the bootloader is the current
    // programmer.
    main->Programmer().PluginRedirect = true;
    main->RefreshLoaderCommands();
    EXPECT_EQ(buttonsEnabled(), 0);
    main->Programmer().PluginRedirect = false;
    // A name that differs only in case is not the bootloader.
    main->Programmer().Current.DisplayName = "zarnoth loader";
    main->RefreshLoaderCommands();
    EXPECT_EQ(buttonsEnabled(), 0);

    // The View menu's loader items show only while the bootloader can be found.
    emit main->MenuView()->aboutToShow();
    EXPECT_TRUE(main->Action(ActionName::ViewLoader)->isVisible());
    EXPECT_TRUE(main->Action(ActionName::ViewLoaderOptions)->isVisible());
    // The override points at a folder with no ZNLoader in it, so the bootloader cannot be found.
    // The View items and their separator then hide.
    plat::setAppFolderOverride(t.file("Empty"));
    emit main->MenuView()->aboutToShow();
    EXPECT_FALSE(main->Action(ActionName::ViewLoader)->isVisible());
    EXPECT_FALSE(main->Action(ActionName::ViewLoaderOptions)->isVisible());
    EXPECT_FALSE(main->ProgramState().LoaderSeparator->isVisible());
}

TEST_F(MainProgram, TheDropDownChoosesTheProgrammer) {
    auto* button = qobject_cast<QToolButton*>(
        main->ToolbarCompile()->widgetForAction(main->Action(ActionName::Program)));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->menu(), main->ProgrammerMenu());
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);

    // The new programmer is listed after the bootloader. The full list is the install item, a
    // separator, then the programmers in order.
    main->Programmer().Add("PICkit 2", "/opt", "", "", "pk2cmd");
    QList<QAction*> items = openDropDown();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "&Install New Programmer...");
    EXPECT_TRUE(items[0]->isEnabled()); // the install wizard
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Zarnoth Loader");
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_EQ(items[3]->text(), "PICkit 2");
    EXPECT_FALSE(items[3]->isChecked());

    std::vector<int> notified;
    // NotifyPlugins is replaced so the code sent on a change of programmer can be checked;
    // choosing a programmer sends 9.
    main->ProgramState().NotifyPlugins = [&](int code) { notified.push_back(code); };
    items[3]->trigger();
    EXPECT_EQ(main->Programmer().Current.DisplayName, "PICkit 2");
    EXPECT_EQ(notified, std::vector<int>{9});
    // Once PICkit 2 is current, the loader actions turn off.
    EXPECT_FALSE(main->Action(ActionName::LoaderErase)->isEnabled());

    // Programmer plug-ins follow; choosing one redirects the programming.
    main->ProgramState().ProgrammerPlugins = [] { return Args{"Flash Plugin"}; };
    // The redirect lookup recognises only the caption "Flash Plugin"; every other caption gives
    // nullopt.
    main->ProgramState().Host.FindRedirectPlugin = [](const std::string& caption) {
        return caption == "Flash Plugin" ? std::optional<bool>(true) : std::nullopt;
    };
    items = openDropDown();
    ASSERT_EQ(items.size(), 6);
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->text(), "Flash Plugin");
    items[5]->trigger();
    EXPECT_TRUE(main->Programmer().PluginRedirect);
    EXPECT_EQ(main->Programmer().PluginRedirectName, "Flash Plugin");
    // After reopening, the check mark has moved from the programmer to the plug-in.
    items = openDropDown();
    EXPECT_FALSE(items[3]->isChecked());
    EXPECT_TRUE(items[5]->isChecked());

    // A redirect plug-in that has gone is dropped when the list opens.
    main->ProgramState().Host.FindRedirectPlugin = nullptr;
    items = openDropDown();
    EXPECT_FALSE(main->Programmer().PluginRedirect);
    EXPECT_TRUE(items[3]->isChecked());
}

TEST_F(MainProgram, ClosingTheWindowClosesTheProgrammer) {
    EXPECT_TRUE(plat::writeFile(hex, programmer_test::kValidHex));
    const std::string folder = t.file("Programmer");
    // In "window" mode the recording program keeps running and writes argrec.ready once it has
    // started.
    installRecorder(folder, "rec", "window");
    main->Programmer().Add("Windowed", folder, "", "$hex-filename$", "rec");
    main->Programmer().Select("Windowed");
    main->SpeedProgramClick();
    ASSERT_TRUE(programmer_test::waitForFile(plat::joinPath(folder, "argrec.ready")));
    TProcess& running = main->ProgramState().ProgrammerProcess;
    ASSERT_TRUE(IsProcessRunning(running));
    const pid_t pid = pid_t(running.ProcessId);
    main.reset();
    // The process is checked right after reset, so destroying the window must close the programmer
    // before the destructor returns.
    EXPECT_FALSE(plat::processExists(pid));
}
