#include "shell/cFirstRunCopy.h"

#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/TextUtil.h"

int CopyTree(const std::string& src, const std::string& dst, const std::string& filter) {
    if (!plat::dirExists(src))
        return 0;
    plat::createDirs(dst);
    int copied = 0;
    for (const auto& e : plat::listDir(src)) {
        std::string from = plat::joinPath(src, e.name);
        std::string to = plat::joinPath(dst, e.name);
        if (e.isDir) {
            copied += CopyTree(from, to, filter);
            continue;
        }
        if (!filter.empty() && !plat::iequals(plat::extractFileExt(e.name), filter))
            continue;
        if (plat::pathExists(to))
            continue;
        if (plat::copyFile(from, to, false))
            ++copied;
    }
    return copied;
}

void CopySharedFiles() {
    if (!UsePerUserFolders)
        return;
    const std::string shared = GetSharedDataFolder();
    if (plat::dirExists(shared + "/Plugin"))
        CopyTree(shared + "/Plugin", GetUserPluginFolder(), "");
    // The database folder's parent is made too: a new user has no data folder at all yet.
    if (!plat::dirExists(GetDatabaseFolder()))
        plat::createDirs(GetDatabaseFolder());
    if (plat::dirExists(shared + "/samples"))
        for (const char* ext : {".bas", ".inc", ".pdf"})
            CopyTree(shared + "/samples", GetUserDocumentsFolder() + "/Samples", ext);
    if (plat::dirExists(shared + "/library"))
        CopyTree(shared + "/library", GetUserLibraryFolder(), ".bas");
    plat::createDirs(GetUserLibraryFolder());
    plat::createDirs(GetUserFolder());
}
