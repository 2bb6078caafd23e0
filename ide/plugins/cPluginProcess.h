#pragma once
// One started plug-in: a copy of its definition, its arguments, the program it runs, its
// command block "PIB_" + id, the mutex "Mutex_" + id that guards its three files, and the
// startup, data and selection files themselves. The files live in a private folder; their
// names are claimed with exclusive creation and every later write replaces a file whole.

#include "plugins/cPlugin.h"
#include "plugins/cPluginEnvironment.h"

#include "platform/MessageLayer.h"
#include "platform/Process.h"

#include "torvex/PluginWire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TMMObject;
namespace plat {
class NamedLock;
}

/// The base of a plug-in's file names: the caption's text after its last "\", "/" or ":",
/// cut before its last "." (empty when it has none); bytes that cannot be in a name dropped.
std::string PluginFileBase(std::string_view caption);

/// Claims base + "." + kind in folder, else base + n + "." + kind for n = 0, 1, ...: the first
/// name that did not exist is created (empty, mode 0600) and returned; empty on failure.
std::string ClaimPluginFile(const std::string& folder, const std::string& base,
                            const std::string& kind);

/// Replaces the first occurrence of macro in the arguments (first argument holding it, first
/// place in it) with value; false when no argument holds it.
bool ReplaceArgumentMacro(std::vector<std::string>& args, std::string_view macro,
                          std::string_view value);

/// How a start went.
enum class TPluginStart {
    Started, ///< a program runs
    Opened,  ///< a web address or document was handed to the desktop; no process record
    Failed,  ///< nothing was started (and nothing is left behind)
};

class TPluginProcess {
public:
    /// Copies the definition, claims the three file names in fileFolder, splits the parameter
    /// template into arguments with "$PLUGIN" replaced by the startup file's path, and creates
    /// the mutex and the block. A file that cannot be claimed leaves its path empty.
    TPluginProcess(const TPluginDefinition& def, int32_t pluginId, const std::string& fileFolder);
    /// Asks a running program to close, deletes the three files, closes the block and mutex.
    ~TPluginProcess();
    TPluginProcess(const TPluginProcess&) = delete;
    TPluginProcess& operator=(const TPluginProcess&) = delete;

    const TPluginDefinition& Definition() const { return m_def; }
    int32_t PluginID() const { return m_id; }
    const std::vector<std::string>& Arguments() const { return m_arguments; }
    const std::string& StartupFile() const { return m_startupFile; }
    const std::string& DataFile() const { return m_dataFile; }
    const std::string& SelectionFile() const { return m_selectionFile; }
    TMMObject& Block() { return *m_block; }

    bool Redirect = false;
    bool Busy = false;
    plat::WindowHandle Window = 0;
    std::string DataText;
    std::string SelectionText;
    /// The document and folder values of the startup file, as the last start gathered them.
    torvex::TStartupValues Values;

    /// The start-up values of the active page ("OnBeforeStart"): the "PROJECT" and "IDE"
    /// values, and at the first call only, the macros "$SOURCE", "$ASM", "$HEX" and "$DEVICE"
    /// in the arguments. Nothing changes when doc is empty (no active page).
    void ApplyDocumentValues(const std::optional<TPluginDocumentValues>& doc,
                             const std::string& appFolder, const std::string& pluginFolder);

    /// Writes the startup file under the plug-in's mutex. redirectName is set while programming
    /// is redirected (the "PROGRAMMER_PLUGIN" section is then written).
    bool WriteStartupFile(plat::WindowHandle managerId, const std::string& userPluginFolder,
                          const std::optional<std::string>& redirectName);
    /// The data and selection files, written whole and read whole under the plug-in's mutex
    /// (waiting up to 1000 ms, then going ahead without it). A failed read gives "".
    bool WriteDataFile(std::string_view text);
    bool WriteSelectionFile(std::string_view text);
    std::string ReadDataFile();

    /// Starts the target: a program (a regular file with the execute permission) from its
    /// argument vector after writing the data and selection files empty and, when the template
    /// holds "$PLUGIN", the startup file; a web address or a document that is not a program
    /// through opener. Anything else fails.
    TPluginStart Start(plat::WindowHandle managerId, const std::string& userPluginFolder,
                       const std::optional<std::string>& redirectName,
                       const std::function<bool(const std::string&)>& opener);
    /// The program still runs (false for an opened document or address).
    bool Running();
    pid_t ProcessId() const { return m_process.pid(); }
    /// Asks the program to close: the close request to every window of the process, or, when
    /// it has none, SIGTERM.
    void RequestClose();
    /// Hands the process over (after RequestClose) so that its end can still be collected.
    plat::Process ReleaseProcess() { return std::move(m_process); }

private:
    void deleteFiles();

    TPluginDefinition m_def;
    int32_t m_id;
    std::vector<std::string> m_arguments;
    bool m_macrosApplied = false;
    std::string m_startupFile;
    std::string m_dataFile;
    std::string m_selectionFile;
    std::unique_ptr<TMMObject> m_block;
    std::unique_ptr<plat::NamedLock> m_mutex;
    plat::Process m_process;
};
