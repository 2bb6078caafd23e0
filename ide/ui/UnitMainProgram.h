#pragma once
// The main window's programmer side: the programmer started last, the "Program" drop-down that
// chooses the current programmer, and the bootloader commands with their enabled states.

#include "programmers/cProgrammerLaunch.h"
#include "programmers/cProgrammerProcess.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;

/// What the programmer commands keep in the main window.
struct TMainProgramState {
    TMainProgramState() = default;
    /// A programmer still running when the window goes is asked to close.
    ~TMainProgramState();
    TMainProgramState(const TMainProgramState&) = delete;
    TMainProgramState& operator=(const TMainProgramState&) = delete;

    /// The programmer or bootloader started last ("ProgrammerProcess").
    TProcess ProgrammerProcess;
    /// The window's side of programming (status messages, the compiler folder); the folder
    /// search, the plug-in slots and notification 257 are filled by their subsystems.
    TProgrammerHost Host;
    TClosePolls Polls;
    /// "&Install New Programmer..." (the installation wizard); unset, the item is disabled.
    std::function<void()> InstallProgrammer;
    /// Posts a notification to the plug-ins (9: the programmer changed); unset: none run.
    std::function<void(int code)> NotifyPlugins;
    /// The captions of the programmer plug-ins, for the drop-down; unset: there are none.
    std::function<std::vector<std::string>()> ProgrammerPlugins;

    /// Asks after the process started last until it has ended, so that an ended programmer is
    /// reaped and never lingers as a zombie. A poll rather than a watch on its exit
    /// descriptor: the record's next start closes that descriptor from under any watch.
    QTimer* ExitPoll = nullptr;

    QMenu* ProgramMenu = nullptr;
    /// The separator after "&Loader..." and "Loader O&ptions..." (shown with them).
    QAction* LoaderSeparator = nullptr;
};
