/*
 * Works out where the programs keep their files from the executable's location, environment
 * variables and the password database, recomputing each answer on every call. GetAppFolder reads
 * the executable's link unless a test override is set. The shared-data and installed-data lookups
 * build on that folder, telling a build tree (share/TVX inside the program folder) from an
 * installed copy, which is reached by a configured relative path. runtimeFolder creates a private
 * folder for the user and then checks it, refusing one that is not a real folder, belongs to
 * someone else or is open to others.
 */
#include "platform/Folders.h"

#include "TorvexInstallLayout.h"
#include "platform/FileUtil.h"
#include "platform/NamedLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

const bool UsePerUserFolders = true;

namespace {

// Guards g_appFolderOverride, which setAppFolderOverride writes and GetAppFolder reads.
std::mutex g_overrideMutex;
// Empty means no override: GetAppFolder then asks the system.
std::string g_appFolderOverride;

std::string envValue(const char* name) {
    // Values of any length are taken whole.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

/// base + "/" + rel with "." and ".." of rel applied to base's text (base is the resolved
/// program folder, so going up by name is going up on disk).
std::string joinRelative(std::string base, std::string_view rel) {
    // Example: base "/opt/x/lib/torvex" with rel "../../share/torvex" goes to "/opt/x/lib", then
    // "/opt/x", then "/opt/x/share/torvex". Empty parts and "." are skipped, so doubled slashes
    // collapse.
    while (!rel.empty()) {
        size_t slash = rel.find('/');
        std::string_view part = rel.substr(0, slash);
        rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            size_t cut = base.find_last_of('/');
            // A ".." at "/opt" (cut 0) or at "/" gives "/", so going up never leaves the root.
            base = (cut == std::string::npos || cut == 0) ? std::string("/") : base.substr(0, cut);
            continue;
        }
        if (base.empty() || base.back() != '/')
            base += '/';
        base += part;
    }
    return base;
}

// A build tree keeps the shared data inside the program folder.
bool isBuildTreeLayout(const std::string& app) {
    return plat::dirExists(app + "/share/TVX");
}

} // namespace

namespace plat {

std::string installedDataFolder() {
    const std::string app = GetAppFolder();
    // A build tree gives "", so callers fall back to the program folder's own share/TVX or to the
    // program folder itself.
    if (isBuildTreeLayout(app))
        return {};
    std::string data = joinRelative(app, TORVEX_DATA_FROM_PROGRAM_FOLDER);
    return dirExists(data) ? data : std::string();
}

std::string programDataFolder() {
    std::string data = installedDataFolder();
    return data.empty() ? GetAppFolder() : data;
}

void setAppFolderOverride(const std::string& folder) {
    std::lock_guard<std::mutex> g(g_overrideMutex);
    // Stored without a trailing slash so GetAppFolder returns it in the same form as a folder it
    // finds itself.
    g_appFolderOverride = excludeTrailingSlash(folder);
}

std::string homeFolder() {
    std::string h = envValue("HOME");
    if (!h.empty())
        return excludeTrailingSlash(h);
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return excludeTrailingSlash(pw->pw_dir);
    return "/tmp";
}

std::string configFolder() {
    std::string c = envValue("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules accept only absolute paths.
    if (!c.empty() && isAbsolutePath(c))
        return excludeTrailingSlash(c);
    return homeFolder() + "/.config";
}

std::string cacheFolder() {
    std::string c = envValue("XDG_CACHE_HOME");
    if (!c.empty() && isAbsolutePath(c))
        return excludeTrailingSlash(c);
    return homeFolder() + "/.cache";
}

std::string runtimeFolder(std::string* err) {
    std::string base = envValue("XDG_RUNTIME_DIR");
    std::string dir;
    if (!base.empty() && isAbsolutePath(base) && dirExists(base)) {
        dir = excludeTrailingSlash(base) + "/torvex";
    } else {
        // Not a predictable name in a folder everybody may write to: another user could make
        // it first and keep this user's programs from starting. The user's own cache folder is
        // out of others' reach; the host name keeps machines that share a home folder apart.
        char host[256] = {};
        // The zeroed buffer and the size one short of it keep a terminating zero even when
        // gethostname truncates a long name.
        if (gethostname(host, sizeof host - 1) != 0 || !*host)
            std::strcpy(host, "localhost");
        const std::string parent = cacheFolder() + "/torvex";
        if (!createDirs(parent, 0700)) {
            if (err)
                *err = "cannot create the folder " + parent + ": " + std::strerror(errno);
            return {};
        }
        dir = parent + "/runtime-" + encodeObjectName(host);
    }
    // EEXIST is accepted so a folder left from an earlier run is reused; the checks below decide
    // whether it may be.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (err)
            *err = "cannot create the runtime folder " + dir + ": " + std::strerror(errno);
        return {};
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link planted at the name is reported as not a folder
    // instead of being followed.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (err)
            *err = "the runtime folder " + dir + " is not a folder";
        return {};
    }
    if (st.st_uid != getuid()) {
        if (err)
            *err = "the runtime folder " + dir + " belongs to another user";
        return {};
    }
    // 077 covers every group and other bit; a folder of mode 0750 or 0701 is refused.
    if ((st.st_mode & 077) != 0) {
        if (err)
            *err = "the runtime folder " + dir + " is open to other users";
        return {};
    }
    return dir;
}

} // namespace plat

std::string GetAppFolder() {
    {
        std::lock_guard<std::mutex> g(g_overrideMutex);
        if (!g_appFolderOverride.empty())
            return g_appFolderOverride;
    }
    std::string buf(4096, '\0');
    // readlink adds no terminating zero and returns the byte count, so the buffer is cut to n; a
    // failed read falls back to the current folder.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0)
        return plat::currentFolder();
    buf.resize(static_cast<size_t>(n));
    // For "/usr/lib/torvex/tvx" this gives "/usr/lib/torvex".
    return plat::excludeTrailingSlash(plat::extractFileDir(buf));
}

std::string GetUserDataFolder() {
    std::string d = envValue("XDG_DATA_HOME");
    if (d.empty() || !plat::isAbsolutePath(d))
        d = plat::homeFolder() + "/.local/share";
    return plat::excludeTrailingSlash(d) + "/TVX";
}

std::string GetSharedDataFolder() {
    const std::string app = GetAppFolder();
    if (isBuildTreeLayout(app))
        return app + "/share/TVX";
    std::string installed = plat::installedDataFolder();
    return installed.empty() ? std::string("/usr/share/torvex") : installed;
}

std::string GetUserDocumentsFolder() {
    std::string docs = envValue("XDG_DOCUMENTS_DIR");
    if (docs.empty() || !plat::isAbsolutePath(docs))
        docs = plat::homeFolder() + "/Documents";
    // The parent of the documents folder, as the documents folder's own name is dropped.
    std::string parent = plat::extractFileDir(plat::excludeTrailingSlash(docs));
    // Example: "/home/u/Documents" gives "/home/u/TVX"; a documents folder directly in the root
    // gives "/TVX" rather than "//TVX".
    if (parent.empty() || parent == "/")
        parent = "";
    return parent + "/TVX";
}

std::string GetPluginFolder() {
    return GetAppFolder() + "/Plugin";
}
std::string GetUserPluginFolder() {
    return GetUserDataFolder() + "/Plugin";
}
std::string GetDatabaseFolder() {
    return GetUserDataFolder() + "/Database";
}
std::string GetUserLibraryFolder() {
    return GetUserDocumentsFolder() + "/Library";
}
std::string GetUserFolder() {
    return GetUserDocumentsFolder() + "/User";
}

std::string GetTempFolder() {
    // Unlike the XDG values, TMPDIR is not checked for being absolute; only an empty value falls
    // back to /tmp.
    std::string t = envValue("TMPDIR");
    if (t.empty())
        return "/tmp";
    return plat::excludeTrailingSlash(t);
}
