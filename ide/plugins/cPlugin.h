#pragma once
// One plug-in definition: the ".znp" file that describes what to start, how it appears in the
// menus and toolbar, and how many instances may run. The file format is pure code over bytes
// (ParseZnp, WriteZnp); TPlugin adds the file access under the definition mutex.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class NamedLock;
}

/// The values of a definition, as a plain copyable record (a started process keeps a copy).
struct TPluginDefinition {
    std::string DefinitionFile; ///< the ".znp" file it was read from
    std::string Caption;
    bool SeparatorBefore = false;
    bool SeparatorAfter = false;
    bool NeedsAsm = false;
    bool NeedsHex = false;
    bool NeedsSelection = false;
    std::string SubMenu;
    bool SubMenuSeparatorBefore = false;
    bool SubMenuSeparatorAfter = false;
    /// 0: a running instance is closed and a new one started; 1: a running instance is
    /// re-activated; anything else: every start starts another.
    int32_t InstanceMode = 0;
    int32_t ExtraNumber = 0; ///< kept and written back; no meaning here
    std::string Shortcut;    ///< "F2", "F4" or "F12"
    std::string Target;      ///< program, document or web address; may hold folder macros
    std::string Parameters;  ///< argument template: "$PLUGIN", "$SOURCE", "$ASM", "$HEX", "$DEVICE"
    bool ProgrammerPlugin = false;
    bool AutoExecute = false;   ///< version 2
    bool ShowInMenu = true;     ///< version 2
    bool ShowOnToolbar = false; ///< version 2

    std::string TargetPath;  ///< Target after ResolveTarget
    int32_t ImageIndex = -1; ///< slot in the image strips; -1 when it has none there
    int64_t FileTime = 0;    ///< write time of the definition file when read (ns); 0 if missing
    bool HasIcon = false;
    std::string IconFile; ///< the icon found for it (".ico", ".png" or ".svg"), or empty
};

/// The outcome of reading a definition file.
enum class TZnpRead : int {
    Ok = 0,
    Missing = 1,
    NotPlugin = 2, ///< wrong signature
    TooNew = 3,    ///< version above 2
    Error = 4,     ///< malformed, unreadable, too large, or the mutex was not obtained
};

/// Largest definition file that is read; anything bigger is not a definition.
inline constexpr size_t MaxZnpFileSize = 64 * 1024;

/// Reads the values of a ".znp" file's bytes into def (only the fields held in the file;
/// version 1 leaves the last three at their defaults). Every length is checked against the
/// bytes; nothing after the last value is looked at.
TZnpRead ParseZnp(std::string_view bytes, TPluginDefinition& def);
/// The bytes of a version 2 file with all twenty values, integers and texts in their smallest
/// types.
std::string WriteZnp(const TPluginDefinition& def);

/// The folders the macros of a Target stand for.
struct TPluginFolders {
    std::string AppFolder;      ///< "$IDE"
    std::string PluginFolder;   ///< "$PLUGIN"
    std::string CompilerFolder; ///< "$COMPILER"
};

/// Target with its first folder macro replaced ("$PLUGIN", else "$IDE", else "$COMPILER",
/// case-sensitive) and backslashes turned into "/"; a web address is returned as it is. When
/// the result names no file but the definition's folder holds a file of the same name, that
/// file is the target.
std::string ResolveTargetPath(const TPluginDefinition& def, const TPluginFolders& folders);

/// True for a target that is a web address ("http://" or "https://", any letter case).
bool IsWebAddress(std::string_view target);

/// The icon beside the definition (its name with ".ico", ".png" or ".svg"), else a file of
/// that name in the user plug-in folder; empty when there is none.
std::string FindPluginIcon(const std::string& definitionFile, const std::string& userPluginFolder);

class TPlugin : public TPluginDefinition {
public:
    /// Opens (creating when needed) the definition mutex "MUTEX_ZNPLUGIN".
    TPlugin();
    ~TPlugin();
    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;

    /// Reads the file under the definition mutex (1000 ms) and records its write time.
    /// DefinitionFile is set only on success.
    [[nodiscard]] TZnpRead ReadFromFile(const std::string& path);
    /// Writes version 2 with all twenty values under the definition mutex (1000 ms), replacing
    /// the file atomically; sets DefinitionFile. False on a time-out or a failed write.
    [[nodiscard]] bool WriteToFile(const std::string& path);
    void ResolveTarget(const TPluginFolders& folders);
    /// The definition file exists and its write time differs from FileTime (checked under the
    /// mutex; a time-out counts as unchanged).
    bool HasChanged();

private:
    void recordFileTime(const std::string& path);
    std::unique_ptr<plat::NamedLock> m_mutex;
};
