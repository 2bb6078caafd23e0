// The compile and program options from a real main window (offscreen): the View menu's item and
// what the window refreshes afterwards, the "Program" drop-down's install wizard, the first-run
// offer of the dialog, and the folder search window behind the programmer launch.

#include "ProgrammerTestSupport.h"
#include "QtTestSupport.h"
#include "TestSupport.h"
#include "compiler/cCompiler.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammers.h"
#include "shell/cShellSettings.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitAddProgrammer.h"
#include "ui/UnitFolderSearch.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainProgram.h"
#include "ui/UnitOptions.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using programmer_test::installRecorder;
using testing_support::qtApp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// Runs the action on the first modal window of type T that appears; the watch belongs to owner.
template <class T> void whenModal(QObject* owner, std::function<void(T*)> action) {
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

class MainOptions : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        unsetenv("TORVEX_COMPILER_CONF");
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        // A program folder without a compiler of its own.
        plat::createDirs(t.file("Program"));
        plat::setAppFolderOverride(t.file("Program"));
        main = std::make_unique<TMainForm>(env);
        main->ProgramState().NotifyPlugins = [this](int code) { notified.push_back(code); };
        plat::createDirs(t.file("Nowhere"));
        main->SetSearchPlaces(TSearchPlaces{{t.file("Nowhere")}, {}, {}});
    }
    void TearDown() override {
        main.reset();
        plat::setAppFolderOverride("");
    }
    QStringList viewMenu() const {
        QStringList items;
        auto* menu = main->findChild<QMenu*>("MenuView");
        if (menu)
            for (QAction* a : menu->actions())
                items << (a->isSeparator() ? QString("-") : a->text());
        return items;
    }

    QObject scope;
    TempDir t;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    std::vector<int> notified;
};

} // namespace

TEST_F(MainOptions, TheViewMenuOpensTheDialogAndTheWindowFollowsItsChanges) {
    const QStringList items = viewMenu();
    const int options = items.indexOf("&Compile and Program Options...");
    ASSERT_GE(options, 0) << items.join("|").toStdString();
    EXPECT_EQ(items.value(options + 1), "&Editor Options...");

    const std::string folder = t.file("Compiler");
    plat::createDirs(folder);
    main->Programmer().Add("Kit", "/opt/kit", "", "", "kit");
    env.Compiler->SetCompilerPath(folder);
    main->RefreshLoaderCommands();
    ASSERT_TRUE(main->Action("LoaderRead")->isEnabled());
    QString label;
    whenModal<TFormOptions>(&scope, [&](TFormOptions* d) {
        label = d->CompilerLabel()->text();
        const int kit = d->ProgrammerList()->findText("Kit");
        d->ProgrammerList()->setCurrentIndex(kit);
        emit d->ProgrammerList()->activated(kit);
        d->reject();
    });
    main->Action("ViewOptions")->trigger();
    EXPECT_EQ(label.toStdString(), folder);
    EXPECT_EQ(main->Programmer().DisplayName(), "Kit");
    // The loader commands followed the new programmer.
    EXPECT_FALSE(main->Action("LoaderRead")->isEnabled());
}

TEST_F(MainOptions, TheProgramDropDownInstallsAProgrammerByHand) {
    const std::string compilerFolder = t.file("Compiler");
    installRecorder(compilerFolder, "rec");
    env.Compiler->SetCompilerPath(compilerFolder);
    emit main->ProgrammerMenu()->aboutToShow();
    QAction* install = main->ProgrammerMenu()->actions().value(0);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->text(), "&Install New Programmer...");
    ASSERT_TRUE(install->isEnabled());
    whenModal<TFormAddProgrammer>(&scope, [](TFormAddProgrammer* w) {
        // With or without a catalogue, the custom path leads to the display name.
        if (w->CustomEntryRadio()->isVisible()) {
            w->CustomEntryRadio()->setChecked(true);
            QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        }
        QTest::keyClicks(w->DisplayNameEdit(), "Recorder 2");
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        QTest::keyClicks(w->ExecutableEdit(), "rec");
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        QTest::mouseClick(w->FindAutomaticallyButton(), Qt::LeftButton); // the compiler folder
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        QTest::keyClicks(w->ParamsEdit(), "$long-hex-filename$");
        QTest::mouseClick(w->CancelButton(), Qt::LeftButton); // "Finished"
    });
    install->trigger();
    const TProgrammerObject* p = main->Programmer().FindByName("Recorder 2");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Path, compilerFolder);
    EXPECT_EQ(p->Filename, "rec");
    EXPECT_EQ(p->Params, "$long-hex-filename$");
    EXPECT_EQ(main->Programmer().DisplayName(), "Recorder 2");
    EXPECT_EQ(notified, std::vector<int>{10});
    // The drop-down lists and ticks it.
    emit main->ProgrammerMenu()->aboutToShow();
    bool ticked = false;
    for (QAction* a : main->ProgrammerMenu()->actions())
        ticked |= a->text() == "Recorder 2" && a->isChecked();
    EXPECT_TRUE(ticked);
}

TEST_F(MainOptions, TheFirstRunOffersTheDialogWhenNoCompilerIsFound) {
    int shown = 0;
    whenModal<TFormOptions>(&scope, [&](TFormOptions* d) {
        ++shown;
        EXPECT_EQ(d->CompilerLabel()->text(), "[not defined]");
        d->reject();
    });
    EXPECT_TRUE(main->OfferOptionsOnFirstRun());
    EXPECT_EQ(shown, 1);

    // A compiler its installation record names: no offer.
    const std::string installed = t.file("Installed");
    plat::createDirs(installed);
    EXPECT_TRUE(plat::writeFile(installed + "/tvplus", "#!/bin/sh\n"));
    chmod((installed + "/tvplus").c_str(), 0755);
    const std::string conf =
        t.write("machine.conf", "[SOFTWARE\\Halvern\\TorvexCompiler]\npath=s:" + installed + "\n");
    setenv("TORVEX_COMPILER_CONF", conf.c_str(), 1);
    EXPECT_FALSE(main->OfferOptionsOnFirstRun());
    EXPECT_EQ(env.Compiler->CompilerPath, installed);
    unsetenv("TORVEX_COMPILER_CONF");

    // Not the first run: no offer whatever the compiler.
    env.Compiler->CompilerPath.clear();
    TSettingsStore& store = env.Settings;
    WriteRootAndInstallValues(store, "", "TorvexIDE");
    EXPECT_FALSE(IsFirstRun(store));
    EXPECT_FALSE(main->OfferOptionsOnFirstRun());
    EXPECT_EQ(shown, 1);
}

TEST_F(MainOptions, TheProgrammerLaunchFindsAMovedProgrammerWithTheSearchWindow) {
    // Neither its folder, the compiler folder, the bootloader folder nor PATH has it.
    const std::string moved = t.file("Disk/tools/kit");
    installRecorder(moved, "kitprog-moved");
    main->SetSearchPlaces(TSearchPlaces{{t.file("Disk")}, {}, {}});
    main->Programmer().Add("Kit", t.file("Gone"), "", "$long-hex-filename$", "kitprog-moved");
    main->Programmer().Select("Kit");
    LocateProgrammer(main->Programmer(), main->ProgramState().Host);
    EXPECT_EQ(main->Programmer().Path(), moved);
    EXPECT_EQ(main->Programmer().FindByName("Kit")->Path, moved);
}
