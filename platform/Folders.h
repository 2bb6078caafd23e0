#pragma once
// Where the programs keep their files. Every function computes its answer on demand (nothing
// is cached, so tests can change the environment) and returns a path without a trailing "/".
// A folder that does not exist is still returned; callers test existence themselves.

#include <string>

/// Always true here: per-user folders are the only mode this platform has.
extern const bool UsePerUserFolders;

std::string GetAppFolder();      ///< folder of the running executable
std::string GetUserDataFolder(); ///< $XDG_DATA_HOME (or ~/.local/share) + "/TVX"
/// Files left for every user (samples, library, plug-in definitions): the program folder's
/// share/TVX in a build tree, plat::installedDataFolder() in an installed copy, else
/// /usr/share/torvex.
std::string GetSharedDataFolder();
std::string GetUserDocumentsFolder(); ///< parent of the documents folder + "/TVX"
std::string GetPluginFolder();        ///< GetAppFolder() + "/Plugin"
std::string GetUserPluginFolder();    ///< GetUserDataFolder() + "/Plugin"
std::string GetDatabaseFolder();      ///< GetUserDataFolder() + "/Database"
std::string GetUserLibraryFolder();   ///< GetUserDocumentsFolder() + "/Library"
std::string GetUserFolder();          ///< GetUserDocumentsFolder() + "/User"
std::string GetTempFolder();          ///< $TMPDIR or /tmp

namespace plat {

/// The user's home folder ($HOME, else the password database).
std::string homeFolder();
/// $XDG_CONFIG_HOME or ~/.config.
std::string configFolder();

/// $XDG_CACHE_HOME or ~/.cache.
std::string cacheFolder();

/// The private runtime folder of this user for locks, shared-memory companions and message
/// endpoints: $XDG_RUNTIME_DIR/torvex, else <cache folder>/torvex/runtime-<host name>. Created
/// with mode 0700. Returns "" and fills err when the folder cannot be made or is not safe
/// (another owner, or open to group or others).
[[nodiscard]] std::string runtimeFolder(std::string* err = nullptr);

/// The data folder of an installed copy (for example <prefix>/share/torvex beside the program
/// folder <prefix>/lib/torvex), found from the program folder by the relative path the build
/// was configured with, so a moved tree still finds it. "" when the program folder is laid out
/// as a build tree (it has a share/TVX folder of its own) or the data folder does not exist.
std::string installedDataFolder();

/// Where the read-only data installed with the programs lies (the help folder):
/// installedDataFolder() in an installed copy, else the program folder.
std::string programDataFolder();

/// Overrides the executable's folder (tests that stand in for an installed program).
void setAppFolderOverride(const std::string& folder);

} // namespace plat
