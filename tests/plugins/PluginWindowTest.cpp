// The plug-ins in the running environment: a real main window (offscreen) with the plug-in
// manager made before it, and the SDK test plug-in as a real child process. Every GET and SET
// code acts on the window's pages, editor and compile session; the notifications come from
// page changes, the outline parse, the editor's selection and compiling.

#include "PluginTestSupport.h"

#include "plugins/cPluginMgr.h"
#include "plugins/cPluginSchedulerQt.h"
#include "torvex/PluginSDK.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"

#include "CompilerTestSupport.h"
#include "QtTestSupport.h"
#include "compiler/cCompiler.h"
#include "explorer/cExplorer.h"
#include "options/cEditorOptions.h"
#include "platform/SettingsStore.h"
#include "shell/cFileItem.h"
#include "shell/cPageList.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitExplorer.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"
#include "ui/cEditor.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

using namespace plugin_test;
using testing_support::shot;
using testing_support::slurp;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

/// The lines of the log from the first one that starts with from (inclusive).
std::vector<std::string> linesFrom(const std::string& log, const std::string& from) {
    auto lines = logLines(log);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(from, 0) == 0; });
    return {it, lines.end()};
}

const std::string kSource =
    "' first\r\nDEVICE 16F877\r\nXTAL = 20\r\ninclude \"inc/lcd.inc\"\r\nsymbol a = 1\r\n";

class PluginWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::qtApp();
        plat::removeTree(GetUserPluginFolder());
        // The environment read the settings when the fixture was made: it starts again from none.
        plat::removeFile(TSettingsStore::CurrentUserFileName());
        env.Settings.Load();
        SetMessageDialogHandler([this](const QString& text, TMsgDlgType, unsigned) {
            prompts << text;
            return int(mrNo);
        });
        work = t.file("Work");
        compilerFolder = compiler_test::makeCompilerFolder(
            t.file("Compiler"),
            "copy .tde ok.tde\ncopy .ASM ok.asm\nwrite .hex :00000001FF\\r\\n\n");
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.tde"), "16F877,1024,45,20\r\n"));
        EXPECT_TRUE(
            plat::writeFile(plat::joinPath(compilerFolder, "ok.asm"),
                            "#define _maxram 368\r\n#define _maxmem 8192\r\n#define _core 14\r\n"));
        source = t.write("Work/Prog.bas", kSource);
        include = t.write("Work/Inc/LCD.inc", "' lcd\r\n");
        other = t.write("Work/other.bas", "' other page\r\n");
        env.PluginScheduler = std::make_unique<TQtPluginScheduler>();
        env.Plugins = std::make_unique<TPluginMgr>(*env.PluginScheduler);
        env.Compiler->SetCompilerPath(compilerFolder);
    }
    void TearDown() override {
        main.reset();
        env.Plugins.reset();
        env.PluginScheduler.reset();
        SetMessageDialogHandler({});
        plat::removeTree(GetUserPluginFolder());
    }
    void openWindow() {
        main = std::make_unique<TMainForm>(env);
        main->resize(1000, 700);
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
        // The outline of the page knows its include file once its parse was taken over.
        ASSERT_TRUE(waitFor(
            [&] {
                std::vector<std::string> includes;
                main->ExplorerLink()->ModelOf(*main->ActivePage()).IncludeFiles(source, includes);
                return !includes.empty();
            },
            kWaitMs));
    }
    TPlugin& define(const std::string& file, const TPluginDefinition& d) {
        writeDefinition(file, d);
        env.Plugins->Reload();
        TPlugin* p = env.Plugins->FindByCaption(d.Caption);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    bool waitLog(const std::string& log, const std::string& line, int ms = kWaitMs) {
        return waitFor([&] { return logHas(log, line); }, ms);
    }

    TempDir t;
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    QStringList prompts;
    std::string work, compilerFolder, source, include, other;
};

} // namespace

TEST_F(PluginWindow, EveryCommandActsOnTheRealWindowAndReadsBackWhatItChanged) {
    openWindow();
    const std::string log = t.file("window.log");
    TPlugin& p = define("w.znp", testPluginDefinition("Window.x", log, "window \"" + work + "\""));
    ASSERT_TRUE(env.Plugins->Execute(p, false));
    ASSERT_TRUE(waitLog(log, "done", 120000)) << slurp(log);
    shot(*main, "plugin-window");

    const std::string prog = plat::absolutePath(source);
    const std::string otherPath = plat::absolutePath(other);
    auto has = [&](const std::string& line) {
        EXPECT_TRUE(logHas(log, line)) << line << "\n" << slurp(log);
    };
    auto hasMatch = [&](const std::string& pattern) {
        const std::regex re(pattern);
        auto lines = logLines(log);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& l) { return std::regex_match(l, re); }))
            << pattern << "\n"
            << slurp(log);
    };
    // GET: the active page, its outline and the environment.
    has("register=ok");
    has("ping=1");
    has("redirect=0");
    has("compiler=" + compilerFolder);
    has("app=" + GetAppFolder());
    has("plugin=" + GetPluginFolder());
    has("active=" + prog);
    // A new window has an untitled page; pages have version information unless switched off.
    has("info=Prog|16F877|0|14|20|1|0.0.0.0|" + std::to_string(kSource.size() + 1));
    has("info-missing=none");
    has("pagecount=2");
    has("page0=found:Untitled.bas");
    has("page1=found:" + prog);
    has("includecount=1");
    has("include0=found:" + plat::absolutePath(include));
    has("text=' first\\r\\nDEVICE 16F877\\r\\nXTAL = 20\\r\\ninclude \"inc/lcd.inc\"\\r\\nsymbol a "
        "= "
        "1\\r\\n");
    has("rtf=rtf");
    has("device=16F877");
    has("redirect-on=0");
    has("busy=0");
    // SET, each read back.
    has("selection=first");
    has("caret=3,2");
    // At column 1 of line 3, after the caret's line: the caret stays; then at the caret.
    has("text=' first\\r\\nDEVICE 16F877\\r\\nATXTAL = 20\\r\\ninclude \"inc/lcd.inc\"\\r\\nsymbol "
        "a = "
        "1\\r\\n");
    has("text=' first\\r\\nDEINVICE 16F877\\r\\nATXTAL = 20\\r\\ninclude "
        "\"inc/lcd.inc\"\\r\\nsymbol "
        "a = 1\\r\\n");
    has("text=alpha\\r\\nbeta\\r\\ngamma\\r\\n");
    has("header=comment-then-text");
    has("top=1");
    // Device and oscillator follow the outline parse of the new text, which runs in the
    // background: either may still be the old one here.
    hasMatch(R"(info=Prog\|16F(84|877)\|1\|14\|(4|20)\|1\|1\.2\.3\.4\|21)");
    has("set-save=1");
    hasMatch(R"(info=Prog\|16F(84|877)\|0\|14\|(4|20)\|1\|1\.2\.3\.4\|21)");
    has("set-compile=1");
    has("guard=1");
    has("busy-inside=1");
    has("busy-after=0");
    has("reload-prompt-a=0"); // off in a new environment
    has("reload-prompt-b=1");
    has("set-openfile=1");
    has("active=" + otherPath);
    has("pagecount=2");
    has("set-openfile-again=0");
    has("set-openfile-missing=0");
    has("set-activate=1");
    has("set-activate-missing=0");
    has("set-close=1");
    has("active=" + plat::joinPath(work, "fresh.bas"));
    has("text=");
    has("set-closeall=1");
    has("active=" + plat::joinPath(work, "last.bas"));
    has("set-select-programmer=0");
    has("set-update=ok");
    // Answers outside a notification that waits for them are consumed without effect.
    has("set-compile-answer=error:" + std::to_string(int(torvex::TPluginError::Ignored)));
    has("set-take=error:" + std::to_string(int(torvex::TPluginError::Ignored)));
    has("refresh=ok");
    // The replaced text reached the file, the version the page, the colour the editor.
    EXPECT_EQ(plat::readFile(source), "alpha\r\nbeta\r\ngamma\r\n");
    EXPECT_TRUE(plat::fileExists(plat::changeFileExt(source, ".hex")));
    // The compile it asked for was announced to it: 256 sent while it waited for the answer of
    // SET 18 (it handles sends to its window meanwhile), then 4 posted.
    EXPECT_TRUE(waitLog(log, "notify 4")) << slurp(log);
    EXPECT_TRUE(logHas(log, "notify 256 sync"));
    EXPECT_FALSE(env.EditorOptions->FileChangePrompt);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join("\n").toStdString();

    // The window closes: the plug-in is asked to close.
    main->close();
    EXPECT_TRUE(waitLog(log, "closed")) << slurp(log);
}

TEST_F(PluginWindow, NotificationsComeFromPagesTheOutlineTheSelectionAndCompiling) {
    openWindow();
    const std::string log = t.file("listen.log");
    TPlugin& p = define("l.znp", testPluginDefinition("Listen.x", log, "listen", 1));
    ASSERT_TRUE(env.Plugins->Execute(p, false));
    ASSERT_TRUE(waitLog(log, "ready")) << slurp(log);

    // Another page: 2 at once, 3 when its outline has been parsed.
    main->OpenFile(QString::fromStdString(other));
    ASSERT_TRUE(waitLog(log, "notify 2 reg=1 sync=0")) << slurp(log);
    ASSERT_TRUE(waitLog(log, "notify 3 reg=1 sync=0")) << slurp(log);
    // The selection made with the mouse is reported once the button is up.
    ASSERT_TRUE(main->Pages().ActivateByName(plat::absolutePath(source)));
    TEditor* e = main->Editor();
    e->setSelection(0, 2, 0, 7);
    QTest::mouseRelease(e->viewport(), Qt::LeftButton);
    ASSERT_TRUE(waitLog(log, "notify 8 reg=1 sync=0")) << slurp(log);
    EXPECT_TRUE(waitLog(log, "selection=first")) << slurp(log);

    // A compilation: asked first (256, waited for), then told of its success (4).
    bool finished = false, result = false;
    ASSERT_TRUE(main->Compile(true, [&](bool r) {
        finished = true;
        result = r;
    }));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitMs));
    EXPECT_TRUE(result);
    ASSERT_TRUE(waitLog(log, "notify 4 reg=1 sync=0")) << slurp(log);
    auto tail = linesFrom(log, "notify 256");
    ASSERT_FALSE(tail.empty()) << slurp(log);
    EXPECT_EQ(tail[0], "notify 256 reg=1 sync=1");

    // A failure is told with 5.
    compiler_test::setScript(compilerFolder, "print Error[1] x.bas 1 : broken\nexit 1\n");
    finished = false;
    ASSERT_TRUE(main->Compile(true, [&](bool r) {
        finished = true;
        result = r;
    }));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitMs));
    EXPECT_FALSE(result);
    EXPECT_TRUE(waitLog(log, "notify 5 reg=1 sync=0")) << slurp(log);

    main->close();
    EXPECT_TRUE(waitLog(log, "closed")) << slurp(log);
}

TEST_F(PluginWindow, APluginCanRefuseACompilationAndOneThatNeverAnswersDoesNotObject) {
    openWindow();
    const std::string log = t.file("fail.log");
    TPlugin& p = define("f.znp", testPluginDefinition("Fail.x", log, "listen --answer=fail", 1));
    ASSERT_TRUE(env.Plugins->Execute(p, false));
    ASSERT_TRUE(waitLog(log, "ready"));
    bool finished = false, result = true;
    ASSERT_TRUE(main->Compile(true, [&](bool r) {
        finished = true;
        result = r;
    }));
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitMs));
    EXPECT_FALSE(result);
    EXPECT_TRUE(logHas(log, "answer=ok"));
    EXPECT_FALSE(plat::fileExists(plat::changeFileExt(source, ".hex")));
    env.Plugins->Processes().front()->RequestClose();
    ASSERT_TRUE(waitLog(log, "closed"));
    ASSERT_TRUE(waitFor([&] { return env.Plugins->Processes().empty(); }, kWaitMs));

    // A plug-in that never reads its messages: the compilation runs once the time limit is
    // up, as if it had not objected.
    const std::string hangLog = t.file("hang.log");
    TPlugin& h = define("h.znp", testPluginDefinition("Hang.x", hangLog, "hang", 1));
    ASSERT_TRUE(env.Plugins->Execute(h, false));
    ASSERT_TRUE(waitLog(hangLog, "ready"));
    finished = false;
    ASSERT_TRUE(main->Compile(true, [&](bool r) {
        finished = true;
        result = r;
    }));
    // The window answers its own messages while it waits.
    EXPECT_FALSE(finished);
    ASSERT_TRUE(waitFor([&] { return finished; }, kWaitMs + PluginNotifyWaitMs));
    EXPECT_TRUE(result);
    EXPECT_TRUE(plat::fileExists(plat::changeFileExt(source, ".hex")));
}

TEST_F(PluginWindow, AutomaticStartAfterTheFirstActivation) {
    const std::string log = t.file("auto.log");
    TPluginDefinition d = testPluginDefinition("Auto.x", log, "wait-close", 1);
    d.AutoExecute = true;
    writeDefinition("a.znp", d);
    env.Plugins->Reload();
    openWindow();
    // The first activation (it may have come already as the window became active).
    main->AppActivate();
    ASSERT_TRUE(waitFor([&] { return slurp(log).rfind("open=ok", 0) == 0; }, kWaitMs))
        << slurp(log);
    // Only once: a second activation starts nothing more.
    main->AppActivate();
    QTest::qWait(700);
    EXPECT_EQ(env.Plugins->Processes().size(), 1u);
    main->close();
    EXPECT_TRUE(waitLog(log, "closed")) << slurp(log);
}
