#include "ui/TorvexApplication.h"

#include "compiler/cCompiler.h"
#include "compiler/cCompilerResults.h"
#include "compiler/cLibrary.h"
#include "compiler/cProject.h"
#include "language/cSymDatabase.h"
#include "options/cEditorOptions.h"
#include "platform/Folders.h"
#include "platform/SettingsStore.h"
#include "platform/TerminationSignals.h"
#include "platform/VersionInfo.h"
#include "plugins/cPluginMgr.h"
#include "plugins/cPluginSchedulerQt.h"
#include "programmers/cProgrammers.h"
#include "shell/cFirstRunCopy.h"
#include "shell/cProgramArguments.h"
#include "shell/cSingleInstance.h"
#include "ui/UnitMain.h"
#include "ui/cDialogs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QToolTip>
#include <cstdio>
#include <cstring>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
TEnvironment* g_env = nullptr;
}

TEnvironment::TEnvironment()
    : m_settings(TSettingsStore::OpenCurrentUser()),
      m_symbolDatabase(std::make_unique<TSymDatabase>()), Settings(*m_settings),
      SymbolDatabase(*m_symbolDatabase), Results(std::make_unique<TCompilerResults>()),
      Compiler(std::make_unique<TCompiler>(*Results)),
      Project(std::make_unique<TCompilerProject>()), Programmer(std::make_unique<TProgrammer>()),
      EditorOptions(std::make_unique<TEditorOptions>(SymbolDatabase)) {
    g_env = this;
    // Complete before any window is built: the windows take references to these.
    EditorOptions->LoadFromRegistry(Settings);
    SymbolDatabase.LoadSettings(Settings);
}

TEnvironment::~TEnvironment() {
    if (g_env == this)
        g_env = nullptr;
}

TEnvironment& Env() {
    return *g_env;
}

TEditorOptions& EditorOptions() {
    return *g_env->EditorOptions;
}

void ReturnLargeBlocksToSystem() {
#if defined(__GLIBC__)
    // A fixed threshold also stops the allocator from adjusting it (and its trim threshold).
    constexpr int kLargeBlock = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

QString ChooseUIFontName(const QStringList& families, const QString& desktopFont) {
    for (const char* name : {"Segoe UI", "Tahoma", "Arial"})
        if (families.contains(name, Qt::CaseInsensitive))
            return name;
    return desktopFont;
}

namespace {

/// A start that cannot go on says why on standard error, and in a message box when there is a
/// display to show one on (never on the offscreen platform, where nobody could close it).
void ReportStartError(int argc, char** argv, const std::string& why) {
    const std::string text = "Torvex IDE cannot start: " + why + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!display)
        return;
    // A display that cannot be opened falls to the offscreen platform instead of ending the
    // program before it could say anything.
    static char platformOption[] = "-platform";
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    QByteArray platforms = (asked.isEmpty() ? QByteArray("xcb;wayland") : asked) + ";offscreen";
    std::vector<char*> args(argv, argv + argc);
    args.push_back(platformOption);
    args.push_back(platforms.data());
    int count = int(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal")
        return;
    ShowMessageDialog(QString::fromLocal8Bit(text.c_str()), TMsgDlgType::Error, mbOK);
}

} // namespace

void WatchTerminationSignals(TMainForm& main) {
    std::string err;
    if (!plat::InstallTerminationSignals(&err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return;
    }
    // A request that came before the window existed is waiting in the pipe: the notifier
    // reports it once the event loop runs.
    auto* notifier = new QSocketNotifier(plat::TerminationSignalFd(), QSocketNotifier::Read, &main);
    QObject::connect(notifier, &QSocketNotifier::activated, &main, [&main] {
        if (!plat::TakeTerminationSignals().empty())
            main.EndRequested();
    });
}

int RunTorvexIDE(int argc, char** argv) {
    ReturnLargeBlocksToSystem();
    if (plat::answerVersionInfo(argc, argv, plat::projectVersion("Torvex IDE")))
        return 0;

    // ---- Module initialisation (before any window) ----
    TEnvironment env;
    // The toolkit's own options ("-style fusion") are no file names: they are left out here and
    // the toolkit reads them from argv when it starts.
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    for (const std::string& argument : arguments)
        env.Arguments << QString::fromLocal8Bit(argument.c_str());

    // The single-instance check; a second copy hands its file over and ends without a window.
    env.Instance = std::make_unique<TSingleInstance>();
    env.Instance->Check(arguments.empty() ? std::string() : arguments.front());
    if (!env.Instance->StartError().empty()) {
        ReportStartError(argc, argv, env.Instance->StartError());
        return 1;
    }
    if (!env.Instance->RunApplication())
        return 0;

    CopySharedFiles();
    if (const std::string& why = env.Settings.LoadError(); !why.empty())
        std::fprintf(stderr,
                     "Torvex IDE: the settings cannot be read (%s); the defaults are used and "
                     "the file is left as it is.\n",
                     why.c_str());
    env.Programmer->LoadFromRegistry(env.Settings);
    // The installed libraries' keywords join the symbol database.
    env.Library = std::make_unique<TCompilerLibrary>(&env.SymbolDatabase);

    // ---- The program body ----
    // A request to end from here on waits in the pipe until the window can take it.
    std::string signalError;
    if (!plat::InstallTerminationSignals(&signalError))
        std::fprintf(stderr, "%s\n", signalError.c_str());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvex IDE");
    QApplication::setOrganizationName("HalvernUK");
    // The installed desktop entry's name: desktops match the windows to its name and icon.
    QGuiApplication::setDesktopFileName("org.torvexide.TorvexIDE");
    env.UIFontName = ChooseUIFontName(
        QFontDatabase::families(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont uiFont = QApplication::font();
    uiFont.setFamily(env.UIFontName);
    QApplication::setFont(uiFont);
    QToolTip::setFont(uiFont);

    // The plug-in manager reads the definitions before the main window exists.
    env.PluginScheduler = std::make_unique<TQtPluginScheduler>();
    TPluginMgr::TOptions pluginOptions;
    pluginOptions.CompilerFolder = [&env] { return env.Compiler->CompilerPath; };
    env.Plugins = std::make_unique<TPluginMgr>(*env.PluginScheduler, pluginOptions);

    int rc;
    {
        TMainForm main(env);
        WatchTerminationSignals(main);
        main.LoadFromRegistry();
        main.OfferOptionsOnFirstRun();
        main.show();
        rc = app.exec();
    }
    // Gone before the application object, whose event loop their timers belong to.
    env.Plugins.reset();
    env.PluginScheduler.reset();
    // The settings are written once more at program end; no window is left to say that they
    // could not be.
    TSettingsStore& store = env.Settings;
    env.EditorOptions->SaveToRegistry(store);
    env.Programmer->SaveToRegistry(store);
    std::string err;
    // A file that could not be read at the start was said then and is left alone.
    if (store.LoadError().empty() && !store.Save(&err))
        std::fprintf(stderr, "Torvex IDE: unable to save the settings to %s: %s\n",
                     store.FileName().c_str(), err.c_str());
    env.Instance->Close();
    return rc;
}
