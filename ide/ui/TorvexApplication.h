#pragma once
// The program body: module initialisation (folders, long-lived objects, the single-instance
// check, the first-run copy), creating the windows, the message loop, and finalisation.
//
// Later subsystems add their long-lived objects to TEnvironment and their steps to the
// sequences in TorvexApplication.cpp / UnitMain.cpp, each at the place its order requires.

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class TEditorOptions;
class TSettingsStore;
class TSymDatabase;
class TCompiler;
class TCompilerLibrary;
class TCompilerProject;
class TCompilerResults;
class TProgrammer;
class TSingleInstance;
class TMainForm;
class TPluginMgr;
class TPluginScheduler;

/// The long-lived objects of the environment, created once at start-up in a fixed order and
/// freed at exit in the reverse order. Made complete (the settings they keep read) before the
/// main window, which is handed the environment.
struct TEnvironment {
    /// Opens the current user's settings store and reads every setting kept below.
    TEnvironment();
    ~TEnvironment();
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    // First, so that they go last: everything below may read them.
    const std::unique_ptr<TSettingsStore> m_settings;
    const std::unique_ptr<TSymDatabase> m_symbolDatabase;

public:
    /// The current user's settings, read once when the environment is made and handed to
    /// whoever keeps settings; written back when the main window closes and at exit.
    TSettingsStore& Settings;
    /// The keyword databases and the current target; its settings are read when the
    /// environment is made, the databases themselves when the main window is first shown.
    TSymDatabase& SymbolDatabase;
    std::unique_ptr<TSingleInstance> Instance;
    /// The results of the current page's source file (the compiler fills them).
    std::unique_ptr<TCompilerResults> Results;
    /// The compiler installation and the compile run.
    std::unique_ptr<TCompiler> Compiler;
    /// The project file written before each compilation.
    std::unique_ptr<TCompilerProject> Project;
    /// The installed library databases (made at start-up).
    std::unique_ptr<TCompilerLibrary> Library;
    /// The programmer definitions, the current programmer and the programming redirect; read
    /// from the settings before the windows are created, written back at exit.
    std::unique_ptr<TProgrammer> Programmer;
    /// Every editor and environment setting; read from the settings when the environment is
    /// made (before any window), written back at exit. Never replaced: windows keep references.
    const std::unique_ptr<TEditorOptions> EditorOptions;
    /// The plug-in manager and the event-loop timers it runs on: made with the application
    /// object, before the main window, and closed when the main window closes.
    std::unique_ptr<TPluginScheduler> PluginScheduler;
    std::unique_ptr<TPluginMgr> Plugins;
    QString UIFontName;
    /// The command line's arguments after the program name.
    QStringList Arguments;
};

/// The environment of the running program (valid between start-up and exit).
TEnvironment& Env();
/// The environment's editor and environment settings.
TEditorOptions& EditorOptions();

/// Chooses the user-interface font from the families installed: "Segoe UI", else "Tahoma",
/// else "Arial", else the desktop's own general font (the last fallback of other systems never
/// exists here).
QString ChooseUIFontName(const QStringList& families, const QString& desktopFont);

/// Turns SIGTERM and SIGHUP into a request to the main window to end the normal way
/// (TMainForm::EndRequested), from its event loop.
void WatchTerminationSignals(TMainForm& main);

/// Makes large blocks (page texts, the copies an outline parse reads, styling buffers) come
/// from the system and go back to it when freed. Without this the allocator raises its own
/// threshold after the first large block is freed, later large blocks come from its heap, and
/// the memory a large file needed while it was opened or parsed stays with the process for
/// good. Called first thing at start-up.
void ReturnLargeBlocksToSystem();

/// Runs the environment; returns the process exit status.
int RunTorvexIDE(int argc, char** argv);
