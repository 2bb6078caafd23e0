#pragma once
// The main window's side of the plug-ins: what their commands act on (the page list, the
// editor and the compile session, behind TPluginEnvironment), the notifications from the
// pages, the editor, the outline parse, compiling and programming, the automatic start after
// the first activation, and the plug-ins' icon strips.

#include "plugins/cPluginEnvironment.h"
#include "plugins/cPluginImages.h"

#include <memory>
#include <string>

class QObject;
class QTimer;
class TFileItem;
class TPageList;
class TPageListener;
class TPluginMgr;

/// What the plug-in hooks keep in the main window.
struct TMainPluginState {
    TMainPluginState();
    /// The window is going: the plug-ins are closed and the manager forgets the window.
    ~TMainPluginState();
    TMainPluginState(const TMainPluginState&) = delete;
    TMainPluginState& operator=(const TMainPluginState&) = delete;

    /// Not owned: the environment's manager (or none) and the window's page list.
    TPluginMgr* Manager = nullptr;
    TPageList* Pages = nullptr;
    /// Expires with the window's state: answers the plug-ins give later are dropped then.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::unique_ptr<TPluginEnvironment> Environment;
    std::unique_ptr<TPageListener> Listener;
    TPluginImageStrips Images;
    /// One shot, 500 ms after the first activation: the plug-ins marked for automatic start.
    QTimer* AutoExecuteTimer = nullptr;
    bool AutoExecuteArmed = false;
    /// A reload of the editor's text waits to be reported after the next outline parse
    /// (notification 3): a page was loaded into the editor, or a plug-in set its text.
    bool ReloadPending = false;
    /// The page that was active at the last page load (notification 2 tells of another).
    std::string LastActiveFile;
    const TFileItem* LastActivePage = nullptr;
    /// The plug-ins are being asked (notification 256 or 257): their commands run at once.
    int Asking = 0;
    /// Shift was held when a key went down in the editor: the selection is reported when the
    /// keys are released, not at every step of a selection made by keyboard.
    bool ShiftAtKeyDown = false;
    QObject* EditorWatch = nullptr;
};
