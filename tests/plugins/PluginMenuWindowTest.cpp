// The plug-in menu, the plug-in toolbar and the programming redirect in a real main window
// (offscreen): the menu built from definitions in its three places, the enable rules, the
// redirect submenu over a real ".zni" file, the customisation dialog with the layout it leaves
// in the settings, and the sample programmer plug-in taking over F10 and F11 as a real process.
//
// With TORVEX_SHOT_DIR set the test also leaves pictures of the menus and the toolbar there;
// run under Xvfb (QT_QPA_PLATFORM=xcb) they are pictures of the screen.

#include "PluginTestSupport.h"

#include "plugins/cPluginMgr.h"
#include "plugins/cPluginSchedulerQt.h"
#include "plugins/cPluginToolbar.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"

#include "CompilerTestSupport.h"
#include "QtTestSupport.h"
#include "compiler/cCompiler.h"
#include "programmers/cProgrammers.h"
#include "shell/cFileItem.h"
#include "shell/cHelp.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/UnitMainProgram.h"
#include "ui/UnitPluginToolbar.h"
#include "ui/cActionNames.h"
#include "ui/cDialogs.h"
#include "ui/cEditor.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace plugin_test;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// A picture for a person to look at, when TORVEX_SHOT_DIR names a folder: the screen on a
/// real display (menus are windows of their own), else the widget.
void shot(QWidget& w, const char* name) {
    const char* dir = std::getenv("TORVEX_SHOT_DIR");
    if (!dir)
        return;
    QPixmap picture;
    if (QGuiApplication::platformName() != "offscreen" && QGuiApplication::primaryScreen())
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    else
        picture = w.grab();
    picture.save(QString(dir) + "/" + name + ".png");
}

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

/// A menu as one line: items by text (with "<F2>" for a shortcut, "!" when disabled), "-" for
/// a separator, a submenu as "Text{...}".
std::string describe(const QMenu* menu) {
    std::string out;
    for (const QAction* a : menu->actions()) {
        if (!out.empty())
            out += " ";
        if (a->isSeparator()) {
            out += "-";
        } else if (a->menu()) {
            out += a->text().toStdString() + "{" + describe(a->menu()) + "}";
        } else {
            out += (a->isEnabled() ? "" : "!") + a->text().toStdString();
            if (!a->shortcut().isEmpty())
                out += "<" + a->shortcut().toString().toStdString() + ">";
        }
    }
    return out;
}

QAction* findAction(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

/// A 16 x 16 icon in a colour, drawn as SVG beside a definition.
void writeIcon(const std::string& definition, const char* colour) {
    EXPECT_TRUE(plat::writeFile(
        plat::changeFileExt(definition, ".svg"),
        std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                    "<rect width='16' height='16' rx='3' fill='") +
            colour + "'/></svg>"));
}

const std::string kSource = "' blink\r\nDEVICE 16F877\r\nXTAL = 20\r\nsymbol led = 1\r\n";
/// A HEX file with eight program words and the configuration word.
const std::string kHex = ":020000040000FA\\r\\n:100000008A01A0008A0100288A0100000000000087\\r\\n"
                         ":02400E00723FFF\\r\\n:00000001FF\\r\\n";

class PluginMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        plat::removeTree(GetUserPluginFolder());
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            messages << text;
            return int(mrOk);
        });
        compilerFolder = compiler_test::makeCompilerFolder(
            t.file("Compiler"), "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex " + kHex + "\n");
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.tde"), "16F877,1024,45,20\r\n"));
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.asm"),
                            "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
        source = t.write("Work/Blink.bas", kSource);
        env.PluginScheduler = std::make_unique<TQtPluginScheduler>();
        env.Compiler->SetCompilerPath(compilerFolder);
    }
    void TearDown() override {
        main.reset();
        env.Plugins.reset();
        env.PluginScheduler.reset();
        SetMessageDialogHandler({});
        plat::removeTree(GetUserPluginFolder());
    }
    /// The window, after the definitions written so far (the manager is made before it, as at
    /// start-up).
    void openWindow() {
        env.Plugins = std::make_unique<TPluginMgr>(*env.PluginScheduler);
        main = std::make_unique<TMainForm>(env);
        main->LoadFromRegistry();
        main->resize(1100, 700);
        main->show();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // The shipped device descriptions beside the test's programs.
        main->ExplorerLink()->CompilerFolders = [] {
            return std::make_pair(testing_support::binDir(),
                                  testing_support::binDir() + "/Includes");
        };
        main->OpenFile(QString::fromStdString(source));
    }
    /// A definition whose program leaves a mark file when it runs; returns the definition
    /// file.
    std::string markingPlugin(const std::string& rel, TPluginDefinition d,
                              const std::string& mark) {
        const std::string script =
            t.write("Programs/" + d.Caption + ".sh", "#!/bin/sh\necho ran > \"$1\"\n");
        ::chmod(script.c_str(), 0755);
        d.Target = script;
        d.Parameters = "\"" + mark + "\"";
        return writeDefinition(rel, d);
    }
    /// The menu as it shows when it opens.
    std::string openMenu(QMenu* menu) {
        emit menu->aboutToShow();
        return describe(menu);
    }

    TempDir t;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    QStringList messages;
    std::string compilerFolder, source;
};

TPluginDefinition named(const std::string& caption, const std::string& subMenu = {}) {
    TPluginDefinition d;
    d.Caption = caption;
    d.SubMenu = subMenu;
    return d;
}

} // namespace

TEST_F(PluginMenuWindow, WithoutPluginsTheMenuHoldsOnlyADisabledNone) {
    openWindow();
    EXPECT_EQ("!None", openMenu(main->PluginMenu()));
    // The toolbar has no entry: it stays hidden and its toggle is disabled.
    EXPECT_FALSE(main->ToolbarPlugin()->isVisible());
    EXPECT_FALSE(main->ToolbarPlugin()->toggleViewAction()->isEnabled());
}

TEST_F(PluginMenuWindow, TheMenuIsBuiltFromTheDefinitionsAndShownInItsThreePlaces) {
    const std::string mark = t.file("f2.mark");
    auto tools = named("Alpha", "Tools");
    tools.SubMenuSeparatorBefore = true;
    markingPlugin("a.znp", tools, t.file("alpha.mark"));
    auto beta = named("Beta", "tools");
    beta.Shortcut = "F12";
    writeDefinition("b.znp", beta);
    writeDefinition("blank.znp", named("   ", "Empty"));
    auto gamma = named("Gamma");
    gamma.Shortcut = "F2";
    gamma.SeparatorBefore = true;
    markingPlugin("g.znp", gamma, mark);
    auto hidden = named("Hidden");
    hidden.ShowInMenu = false;
    writeDefinition("h.znp", hidden);
    auto odd = named("Odd");
    odd.Shortcut = "F5";
    writeDefinition("o.znp", odd);
    openWindow();

    // Sorted by submenu or caption: Empty, Gamma, Odd, Alpha and Beta (under Tools).
    EXPECT_EQ("Empty{} - Gamma<F2> Odd - Tools{Alpha Beta<F12>}", openMenu(main->PluginMenu()));
    // The View menu, the editor's pop-up and the "Plugins" button show the same menu.
    EXPECT_TRUE(main->MenuView()->actions().contains(main->PluginMenu()->menuAction()));
    EXPECT_EQ(main->EditorPopupMenu()->actions().value(0), main->PluginMenu()->menuAction());
    ASSERT_NE(nullptr, main->PluginsButton());
    EXPECT_EQ(main->PluginsButton()->menu(), main->PluginMenu());
    EXPECT_EQ("Plugins", main->PluginsButton()->text());
    shot(*main, "plugin-menu-window");

    // An item starts its plug-in; F2 does so without the menu being opened.
    findAction(main->PluginMenu(), "Alpha")->trigger();
    EXPECT_TRUE(waitFor([&] { return plat::fileExists(t.file("alpha.mark")); }, kWaitMs));
    QTest::keyClick(main->Editor(), Qt::Key_F2);
    EXPECT_TRUE(waitFor([&] { return plat::fileExists(mark); }, kWaitMs));

    // A definition added while the window runs is in the menu at its next opening.
    writeDefinition("z.znp", named("Zeta"));
    ASSERT_TRUE(waitFor([&] { return env.Plugins->FindByCaption("Zeta") != nullptr; }, kWaitMs));
    EXPECT_EQ("Empty{} - Gamma<F2> Odd - Tools{Alpha Beta<F12>} Zeta",
              openMenu(main->PluginMenu()));
}

TEST_F(PluginMenuWindow, ItemsAndButtonsFollowTheEnableRules) {
    auto needsAsm = named("Asm View");
    needsAsm.NeedsAsm = true;
    needsAsm.ShowOnToolbar = true;
    writeIcon(writeDefinition("asm.znp", needsAsm), "#3366cc");
    auto needsHex = named("Hex View");
    needsHex.NeedsHex = true;
    needsHex.ShowOnToolbar = true;
    writeIcon(writeDefinition("hex.znp", needsHex), "#cc6633");
    auto needsSel = named("Selection Tool");
    needsSel.NeedsSelection = true;
    needsSel.ShowOnToolbar = true;
    writeIcon(writeDefinition("sel.znp", needsSel), "#33aa55");
    writeDefinition("free.znp", named("Free"));
    openWindow();

    auto button = [&](const QString& hint) -> QAction* {
        for (QAction* a : main->ToolbarPlugin()->actions())
            if (a->toolTip() == hint)
                return a;
        return nullptr;
    };
    EXPECT_EQ("!Asm View Free !Hex View !Selection Tool", openMenu(main->PluginMenu()));
    ASSERT_NE(nullptr, button("Hex View"));
    EXPECT_FALSE(button("Hex View")->isEnabled());
    EXPECT_TRUE(main->ToolbarPlugin()->isVisible());
    EXPECT_TRUE(main->ToolbarPlugin()->toggleViewAction()->isEnabled());

    EXPECT_TRUE(plat::writeFile(plat::changeFileExt(source, ".hex"), ":00000001FF\r\n"));
    EXPECT_TRUE(plat::writeFile(plat::changeFileExt(source, ".asm"), ""));
    main->Editor()->setSelection(1, 0, 1, 6);
    EXPECT_EQ("Asm View Free Hex View Selection Tool", openMenu(main->PluginMenu()));
    EXPECT_TRUE(button("Hex View")->isEnabled());
    EXPECT_TRUE(button("Selection Tool")->isEnabled());
    EXPECT_TRUE(button("Asm View")->isEnabled());
    main->Editor()->setSelection(1, 0, 1, 0);
    EXPECT_FALSE(button("Selection Tool")->isEnabled());
    shot(*main, "plugin-toolbar-rules");
}

TEST_F(PluginMenuWindow, TheRedirectSubmenuShowsTheNormalisedChoicesAndStoresThePick) {
    auto prog = named("Prog Plug");
    prog.ProgrammerPlugin = true;
    prog.Target = "/bin/true";
    writeDefinition("p.znp", prog);
    const std::string fwA = t.write("Work/fw/A.hex", ":00000001FF\r\n");
    const std::string fwB = t.file("Work/fw/B.hex"); // missing
    const std::string zni = plat::changeFileExt(source, ".zni");
    const std::string foreign = "[Editor]\r\nTopLine=4\r\n; a note\r\n";
    EXPECT_TRUE(plat::writeFile(zni, foreign +
                                         "[Prog Plug]\r\nParamValidate=1\r\nPopUpName=Firmware\r\n"
                                         "PopUpImageIndex=0\r\nParamDefaultName=Built HEX\r\n"
                                         "ParamFileValidate=1\r\nParam0=" +
                                         fwA + "\r\nParam1=" + fwB + "\r\n"));
    openWindow();
    QMenu* popup = main->EditorPopupMenu();
    QMenu* sub = main->RedirectMenu();
    ASSERT_NE(nullptr, sub);

    // Without the redirect the submenu stays hidden and the file untouched.
    emit popup->aboutToShow();
    EXPECT_FALSE(sub->menuAction()->isVisible());
    EXPECT_NE(std::string::npos, slurp(zni).find("ParamValidate=1"));

    // The redirect is chosen in the "Program" drop-down, after the programmers.
    emit main->ProgrammerMenu()->aboutToShow();
    QList<QAction*> drop = main->ProgrammerMenu()->actions();
    ASSERT_FALSE(drop.isEmpty());
    EXPECT_EQ("Prog Plug", drop.last()->text());
    drop.last()->trigger();
    EXPECT_TRUE(main->Programmer().PluginRedirect);

    emit popup->aboutToShow();
    ASSERT_TRUE(sub->menuAction()->isVisible());
    EXPECT_EQ("Firmware", sub->title());
    const std::string normalised =
        foreign +
        "[Prog Plug]\r\nPopUpName=Firmware\r\nPopUpImageIndex=0\r\n"
        "ParamDefaultName=Built HEX\r\nParamFileValidate=1\r\nParamSelected=\r\n"
        "Param0=" +
        fwA + "\r\n";
    EXPECT_EQ(normalised, slurp(zni));
    emit sub->aboutToShow();
    EXPECT_EQ("Built HEX - A", describe(sub));
    EXPECT_TRUE(sub->actions().value(0)->isChecked()); // nothing chosen yet: the default
    shot(*main, "redirect-submenu");

    // A second opening leaves the normalised section alone.
    emit popup->aboutToShow();
    EXPECT_EQ(normalised, slurp(zni));

    // Choosing A stores it (and only that key changes); its item is checked at the next opening.
    findAction(sub, "A")->trigger();
    EXPECT_EQ("Prog Plug", main->Programmer().PluginRedirectName);
    std::string chosen = normalised;
    chosen.replace(chosen.find("ParamSelected=\r\n"), 16, "ParamSelected=" + fwA + "\r\n");
    EXPECT_EQ(chosen, slurp(zni));
    emit popup->aboutToShow();
    emit sub->aboutToShow();
    EXPECT_FALSE(sub->actions().value(0)->isChecked());
    EXPECT_TRUE(findAction(sub, "A")->isChecked());

    // A document without a ".zni" file shows no submenu.
    plat::removeFile(zni);
    emit popup->aboutToShow();
    EXPECT_FALSE(sub->menuAction()->isVisible());
}

TEST_F(PluginMenuWindow, TheCustomiseDialogChangesTheToolbarAndTheLayoutIsKept) {
    const std::string a = writeDefinition("A/a.znp", named("Alpha"));
    writeIcon(a, "#3366cc");
    const std::string b = writeDefinition("B/b.znp", named("Beta"));
    writeIcon(b, "#cc3333");
    auto onBar = named("Gamma");
    onBar.ShowOnToolbar = true;
    const std::string g = writeDefinition("G/g.znp", onBar);
    writeIcon(g, "#33aa55");
    writeDefinition("N/n.znp", named("No Icon")); // cannot be added through the dialog
    openWindow();
    ASSERT_TRUE(main->ToolbarPlugin()->isVisible());
    auto buttons = [&] {
        std::string out;
        for (QAction* item : main->ToolbarPlugin()->actions())
            out += (out.empty() ? "" : " ") +
                   (item->isSeparator() ? std::string("|") : item->text().toStdString());
        return out;
    };
    EXPECT_EQ("Gamma", buttons());

    // Help topics the dialog opens are noted instead of shown.
    std::vector<std::string> topics;
    SetHelpViewer([&](const std::string&, const std::string&, const std::string& topic) {
        topics.push_back(topic);
        return true;
    });
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TFormPluginToolbar*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dlg);
        ran = true;
        QListWidget* available = dlg->AvailableList();
        QListWidget* current = dlg->CurrentList();
        auto rows = [](QListWidget* l) {
            std::string out;
            for (int i = 0; i < l->count(); ++i)
                out += (i ? "," : "") + l->item(i)->text().toStdString();
            return out;
        };
        EXPECT_EQ("--- Separator ---,Alpha,Beta", rows(available));
        EXPECT_EQ("Gamma", rows(current));

        // Add Alpha, a separator and Beta: each lands at the end and is selected there.
        available->setCurrentRow(1);
        dlg->AddButton()->click();
        EXPECT_EQ("Gamma,Alpha", rows(current));
        EXPECT_EQ(1, current->currentRow());
        available->setCurrentRow(0);
        dlg->AddButton()->click();
        available->setCurrentRow(1);
        dlg->AddButton()->click();
        EXPECT_EQ("Gamma,Alpha,--- Separator ---,Beta", rows(current));
        EXPECT_EQ("--- Separator ---", rows(available));
        EXPECT_EQ("Gamma Alpha | Beta", buttons()); // the toolbar follows at once

        // The buttons by the selected row: the first cannot go up, the last cannot go down.
        current->setCurrentRow(0);
        EXPECT_FALSE(dlg->MoveUpButton()->isEnabled());
        EXPECT_TRUE(dlg->MoveDownButton()->isEnabled());
        current->setCurrentRow(3);
        EXPECT_TRUE(dlg->MoveUpButton()->isEnabled());
        EXPECT_FALSE(dlg->MoveDownButton()->isEnabled());

        // "Move Up" moves the selected entry up, and the selection goes with it.
        current->setCurrentRow(1);
        dlg->MoveUpButton()->click();
        EXPECT_EQ("Alpha,Gamma,--- Separator ---,Beta", rows(current));
        EXPECT_EQ(0, current->currentRow());
        // "Move Down" moves it down: the first of three... becomes the second.
        dlg->MoveDownButton()->click();
        EXPECT_EQ("Gamma,Alpha,--- Separator ---,Beta", rows(current));
        EXPECT_EQ(1, current->currentRow());

        // Remove the separator; the selection keeps its index.
        current->setCurrentRow(2);
        dlg->RemoveButton()->click();
        EXPECT_EQ("Gamma,Alpha,Beta", rows(current));
        EXPECT_EQ(2, current->currentRow());

        // A definition file that cannot be written: said once, and nothing changes.
        {
            FileSizeLimit limit(1);
            current->setCurrentRow(0);
            dlg->RemoveButton()->click();
        }
        EXPECT_EQ(1, messages.size());
        EXPECT_EQ(std::vector<std::string>{"ide_FilePermissionPlugin.htm"}, topics);
        EXPECT_TRUE(messages.value(0).contains(QString::fromStdString(g)))
            << messages.value(0).toStdString();
        EXPECT_EQ("Gamma,Alpha,Beta", rows(current));
        EXPECT_EQ("Gamma Alpha Beta", buttons());
        dlg->CloseButton()->click();
    });
    main->Action(ActionName::PopToolCustPlugin)->trigger();
    SetHelpViewer({});
    ASSERT_TRUE(ran);
    shot(*main, "plugin-toolbar-customised");

    // The flags are in the definition files; the layout is in the settings when the window
    // saves them.
    TPluginDefinition read;
    ASSERT_EQ(TZnpRead::Ok, ParseZnp(slurp(a), read));
    EXPECT_TRUE(read.ShowOnToolbar);
    main->SaveToRegistry();
    const TSettingsStore& store = env.Settings;
    EXPECT_EQ(3, store.ReadInteger(PluginToolbarKey(), "SpeedCount").value_or(-1));
    EXPECT_EQ(g, store.ReadString(PluginToolbarKey(), "1").value_or(""));
    EXPECT_EQ(a, store.ReadString(PluginToolbarKey(), "2").value_or(""));
    EXPECT_EQ(b, store.ReadString(PluginToolbarKey(), "3").value_or(""));

    // The next window starts with that layout.
    main.reset();
    env.Plugins.reset();
    openWindow();
    EXPECT_EQ("Gamma Alpha Beta", buttons());
}

TEST_F(PluginMenuWindow, TheSampleProgrammerTakesOverF10AndF11) {
    const std::string report = t.file("report.txt");
    TPluginDefinition d;
    d.Caption = "Sample Programmer";
    d.Target = SAMPLE_PROGRAMMER;
    d.Parameters = "$PLUGIN --no-window --report \"" + report + "\"";
    d.ProgrammerPlugin = true;
    d.InstanceMode = 0;
    writeDefinition("SampleProgrammer/sample_programmer.znp", d);
    openWindow();
    auto compileWith = [&](Qt::Key key) {
        QSignalSpy finished(main.get(), &TMainForm::CompileFinished);
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(main->Editor(), key);
        return waitFor([&] { return finished.count() > 0; }, 120000);
    };

    emit main->ProgrammerMenu()->aboutToShow();
    QAction* choice = findAction(main->ProgrammerMenu(), "Sample Programmer");
    ASSERT_NE(nullptr, choice);
    choice->trigger();
    ASSERT_TRUE(main->Programmer().PluginRedirect);

    ASSERT_TRUE(compileWith(Qt::Key_F10));
    ASSERT_TRUE(waitFor([&] { return plat::fileExists(report); }, kWaitMs))
        << main->StatusText().toStdString();
    std::string text = slurp(report);
    EXPECT_NE(std::string::npos, text.find("programming Blink.hex into 16F877 at Normal speed"))
        << text;
    EXPECT_NE(std::string::npos, text.find("Would write 8 program words (0x0000 to 0x0007)"))
        << text;
    // No programmer was started in its place.
    EXPECT_FALSE(main->ProgramState().ProgrammerProcess.HasProcess());

    // The plug-in left its speeds in the document's ".zni"; the pop-up offers them.
    emit main->EditorPopupMenu()->aboutToShow();
    QMenu* sub = main->RedirectMenu();
    ASSERT_TRUE(sub->menuAction()->isVisible());
    EXPECT_EQ("Programming Speed", sub->title());
    emit sub->aboutToShow();
    EXPECT_EQ("Default Speed - Slow Normal Fast", describe(sub));
    findAction(sub, "Fast")->trigger();

    // F11 programs the HEX file at once, at the chosen speed.
    plat::removeFile(report);
    QTest::keyClick(main->Editor(), Qt::Key_F11);
    ASSERT_TRUE(waitFor([&] { return plat::fileExists(report); }, kWaitMs));
    text = slurp(report);
    EXPECT_NE(std::string::npos, text.find("at Fast speed")) << text;

    // A redirect whose plug-in cannot be started says so.
    TPlugin* def = env.Plugins->FindByCaption("Sample Programmer");
    ASSERT_NE(nullptr, def);
    def->TargetPath = t.file("gone.py");
    QTest::keyClick(main->Editor(), Qt::Key_F11);
    EXPECT_EQ("Unable to locate plugin", main->StatusText());
}

TEST_F(PluginMenuWindow, TheShippedSamplesAreOnTheToolbarAndTheProgrammerInTheDropDown) {
    // What the first run copies into the user's plug-in folder.
    const std::string shipped = testing_support::binDir() + "/share/TVX/Plugin";
    for (const char* sub : {"Statistics", "SymbolSort", "SampleProgrammer"}) {
        const std::string from = plat::joinPath(shipped, sub);
        const std::string to = plat::joinPath(GetUserPluginFolder(), sub);
        ASSERT_TRUE(plat::createDirs(to));
        for (const auto& e : plat::listDir(from))
            ASSERT_TRUE(
                plat::copyFile(plat::joinPath(from, e.name), plat::joinPath(to, e.name), true))
                << e.name;
    }
    openWindow();
    std::vector<std::string> hints;
    for (QAction* a : main->ToolbarPlugin()->actions()) {
        hints.push_back(a->toolTip().toStdString());
        EXPECT_FALSE(a->icon().isNull()) << hints.back();
    }
    EXPECT_EQ((std::vector<std::string>{"Sample Programmer", "Sort SYMBOL Lines", "Statistics"}),
              hints);
    EXPECT_TRUE(main->ToolbarPlugin()->isVisible());
    EXPECT_EQ("Programmers{Sample Programmer} Sort SYMBOL Lines Statistics<F12>",
              openMenu(main->PluginMenu()));
    emit main->ProgrammerMenu()->aboutToShow();
    EXPECT_EQ("Sample Programmer", main->ProgrammerMenu()->actions().last()->text().toStdString());

    // "Gray Icons" reaches the plug-ins' buttons and menu items, and back.
    auto pluginIcons = [&] {
        std::vector<QIcon> icons;
        for (QAction* a : main->ToolbarPlugin()->actions())
            icons.push_back(a->icon());
        emit main->PluginMenu()->aboutToShow();
        for (QAction* a : main->PluginMenu()->actions())
            if (!a->icon().isNull())
                icons.push_back(a->icon());
        return icons;
    };
    const size_t iconCount = pluginIcons().size();
    ASSERT_GE(iconCount, 3u);
    for (const bool gray : {true, false}) {
        SCOPED_TRACE(gray ? "gray" : "coloured again");
        main->Action(ActionName::PopToolGrayIcons)->trigger();
        const std::vector<QIcon> icons = pluginIcons();
        EXPECT_EQ(icons.size(), iconCount);
        EXPECT_EQ(std::count_if(icons.begin(), icons.end(), testing_support::GrayOnly),
                  gray ? long(icons.size()) : 0L);
    }

    if (std::getenv("TORVEX_SHOT_DIR")) {
        // The menus as a person sees them: the View menu's Plugin menu, and the editor's
        // pop-up with the same menu open.
        main->Programmer().PluginRedirectName = "Sample Programmer";
        main->Programmer().PluginRedirect = true;
        shot(*main, "plugin-toolbar-samples");
        QMenu* view = main->MenuView();
        view->popup(main->mapToGlobal(QPoint(60, 30)));
        QTest::qWait(300);
        main->PluginMenu()->popup(
            view->geometry().topRight() +
            QPoint(0, view->actionGeometry(main->PluginMenu()->menuAction()).top()));
        QTest::qWait(500);
        shot(*main, "plugin-menu");
        main->PluginMenu()->hide();
        view->hide();
        QMenu* popup = main->EditorPopupMenu();
        popup->popup(main->Editor()->mapToGlobal(QPoint(200, 80)));
        QTest::qWait(300);
        main->PluginMenu()->popup(popup->geometry().topRight());
        QTest::qWait(500);
        shot(*main, "popup-plugin-submenu");
        main->PluginMenu()->hide();
        popup->hide();
    }
}
