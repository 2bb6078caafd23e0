#pragma once
// The plug-in manager: finds and reads the ".znp" definitions below the user plug-in folder and
// watches them, starts plug-ins by their instance rules, keeps the running ones with their
// command blocks and the directory block "PluginManagerGIB", and handles the plug-in messages
// that reach the main window (GET and SET commands, refresh). Commands act on the running
// environment through TPluginEnvironment; timers and socket watches go through a
// TPluginScheduler, so the manager runs the same under the window's event loop and in tests.
//
// Only a process the manager started (or one of its descendants) may command, and only for
// its own PluginID: the sender is known from the socket's credentials.

#include "plugins/cPlugin.h"
#include "plugins/cPluginEnvironment.h"
#include "plugins/cPluginProcess.h"
#include "plugins/cPluginScheduler.h"

#include "platform/MessageLayer.h"
#include "platform/Process.h"

#include "torvex/PluginWire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TMMObject;

/// How long the manager waits for plug-ins to handle notifications 256 and 257.
inline constexpr int PluginNotifyWaitMs = 10000;

/// The plug-ins' answers to a notification that is waited for.
struct TPluginNotifyAnswer {
    /// Notification 256: 0 no answer, 1 a plug-in asks to fail the compilation, 2 to skip it.
    int CompileReply = 0;
    /// Notification 257: a plug-in took the programming over.
    bool TakenOver = false;
    /// Plug-ins that handled the notification, and those that did not within the time limit.
    int Answered = 0;
    int Unanswered = 0;
};

class TPluginMgr {
public:
    struct TOptions {
        /// The private folder of the plug-ins' files; empty: "plugins" in the runtime folder.
        std::string FileFolder;
        /// Hands a web address or document to the desktop; empty: plat::openWithSystem.
        std::function<bool(const std::string&)> Opener;
        /// The compiler folder ("$COMPILER"); empty gives "".
        std::function<std::string()> CompilerFolder;
        int NotifyWaitMs = PluginNotifyWaitMs;
        int WatchIntervalMs = 500;
    };

    /// Reads the definitions, starts the watch timer and creates the directory block (with
    /// ManagerID 0 until SetManagerWindow).
    explicit TPluginMgr(TPluginScheduler& scheduler);
    TPluginMgr(TPluginScheduler& scheduler, TOptions options);
    ~TPluginMgr();
    TPluginMgr(const TPluginMgr&) = delete;
    TPluginMgr& operator=(const TPluginMgr&) = delete;

    /// The window that receives plug-in messages (the main window's endpoint).
    void SetManagerWindow(plat::WindowHandle window);
    plat::WindowHandle ManagerID() const { return m_managerId; }
    /// Where commands act; nullptr: every command that needs it is ignored.
    void SetEnvironment(TPluginEnvironment* env) { m_env = env; }
    TPluginEnvironment* Environment() const { return m_env; }

    // ---- definitions ----
    /// GetUserPluginFolder at construction: the folder searched for definitions.
    const std::string& PluginFolder() const { return m_pluginFolder; }
    int Count() const { return static_cast<int>(m_definitions.size()); }
    TPlugin& Item(int index) const { return *m_definitions.at(static_cast<size_t>(index)); }
    /// The first definition whose Caption equals caption exactly.
    TPlugin* FindByCaption(std::string_view caption) const;
    bool Contains(const TPlugin* def) const;
    /// Appends the Caption of every programmer plug-in, in list order.
    void GetProgrammerPlugins(std::vector<std::string>& list) const;
    /// Frees the definitions, reads every file Discover finds, sorts them and assigns the image
    /// slots of the toolbar icons.
    void Reload();
    /// Every ".znp" file below folder (depth first, in name order; a folder reached twice, as
    /// through a link, is searched once).
    static void Discover(const std::string& folder, std::vector<std::string>& list);
    /// The number of definitions with ShowOnToolbar (the width of the image strips in slots).
    int ToolbarSlotCount() const;

    // ---- processes ----
    /// Starts a plug-in by its instance mode; false when nothing was started or re-activated.
    bool Execute(const TPlugin& def, bool redirect);
    /// Execute(definition, false) for every definition with AutoExecute, in list order.
    void AutoExecute();
    const std::vector<std::unique_ptr<TPluginProcess>>& Processes() const { return m_processes; }
    TPluginProcess* FindProcess(int32_t pluginId) const;
    int BusyCount() const { return m_busyCount; }

    // ---- notifications ----
    /// Posts the code to every plug-in with a registered window; code 3 and 4 reach the others
    /// as the messages 1035 and 1036.
    void Notify(torvex::TNotifyCode code);
    /// Sends the code to every plug-in with a registered window and calls done once all have
    /// handled it or the time limit has passed (a missing answer is no objection). The wait
    /// runs in the scheduler: nothing blocks. With no plug-in to ask, done runs at once.
    void NotifyAndWait(torvex::TNotifyCode code,
                       std::function<void(const TPluginNotifyAnswer&)> done);
    /// Posts code 8 to every plug-in with a registered window whose SelectionText differs.
    void NotifySelection(const std::string& text);

    // ---- the message hook ----
    /// Handles a plug-in message that reached the manager's window: its result, or nullopt
    /// when the message is not one of the plug-in messages.
    std::optional<int64_t> HandleMessage(const plat::Message& m);

    /// The watch timer's work: ended processes are removed; a changed set of definition files
    /// calls OnPluginsChanged.
    void WatchTick();
    /// Stops the timer and the hook, closes every plug-in, frees the definitions.
    void Shutdown();
    bool IsShutDown() const { return m_shutDown; }

    /// While it answers true, SET commands that change pages or their text, or start a compile
    /// or programming, wait: their answer is given once RunWhenReady runs them (the sender keeps
    /// waiting within its own time limit). Unset: every command runs at once.
    std::function<bool()> CommandsMustWait;
    std::function<void(std::function<void()>)> RunWhenReady;
    /// True for the SET codes that wait while CommandsMustWait says so.
    static bool CommandWaitsForCompile(int32_t setCode);

    /// The definition files changed (the main window reloads and rebuilds its views).
    std::function<void(TPluginMgr&)> OnPluginsChanged;
    /// The set of running processes changed (tests and views wait for it).
    std::function<void(TPluginMgr&)> OnProcessesChanged;

    TPluginFolders Folders() const;
    /// The private folder of the plug-ins' files.
    const std::string& FileFolder() const { return m_fileFolder; }

private:
    struct TFileStamp {
        std::string Path;
        int64_t Time = 0;
        bool operator==(const TFileStamp&) const = default;
    };
    struct TWait;

    std::vector<TFileStamp> snapshot() const;
    void writeDirectory();
    void removeProcess(size_t index);
    void settleBusy(TPluginProcess& p);
    void reactivate(TPluginProcess& p, bool redirect);
    std::optional<std::string> redirectName() const;
    void applyDocument(TPluginProcess& p);
    bool senderAllowed(const TPluginProcess& p, pid_t sender) const;
    void finishWait(const std::shared_ptr<TWait>& wait);
    /// SET 256 (fail: the byte was non-zero) or SET 257 for the waits of that notification;
    /// false when none is waiting.
    bool recordAnswer(torvex::TNotifyCode waited, bool fail);
    void reapClosing();

    // commands (cPluginCommands.cpp)
    int64_t handleGet(TPluginProcess& p, int32_t code);
    /// reply: the answer of a command that waited (SET 18 answers through it when its compile
    /// has ended); without it SET 18 defers the message's own answer.
    int64_t handleSet(TPluginProcess& p, int32_t code, const plat::Message& m,
                      std::shared_ptr<plat::DeferredReply> reply = nullptr);
    void storeReply(TPluginProcess& p, const torvex::TBlockWriter& w, bool lock = false);

    TPluginScheduler& m_scheduler;
    TOptions m_options;
    std::string m_pluginFolder;
    std::string m_fileFolder;
    plat::WindowHandle m_managerId = 0;
    TPluginEnvironment* m_env = nullptr;
    std::vector<std::unique_ptr<TPlugin>> m_definitions;
    std::vector<TFileStamp> m_seen;
    std::vector<std::unique_ptr<TPluginProcess>> m_processes;
    std::vector<plat::Process> m_closing;
    std::unique_ptr<TMMObject> m_directory;
    size_t m_directoryLength = 0;
    TPluginScheduler::TId m_watchTimer = 0;
    uint32_t m_getMessage = 0;
    uint32_t m_setMessage = 0;
    int32_t m_nextId = 1;
    int m_busyCount = 0;
    bool m_shutDown = false;
    std::vector<std::shared_ptr<TWait>> m_waits;
    /// Expires with the manager, for answers that come after it (a compile that ends late).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
