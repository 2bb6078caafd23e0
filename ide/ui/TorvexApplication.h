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
class TSingleInstance;
class TMainForm;

/// The long-lived objects of the environment, created once at start-up in a fixed order and
/// freed at exit in the reverse order.
struct TEnvironment {
    TEnvironment();
    ~TEnvironment();
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

    std::unique_ptr<TSingleInstance> Instance;
    /// Every editor and environment setting; read from the settings when the windows are
    /// created, written back at exit.
    std::unique_ptr<TEditorOptions> EditorOptions;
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

/// Runs the environment; returns the process exit status.
int RunTorvexIDE(int argc, char** argv);
