#include "IncludeFiles.h"

#include "FileUtil.h"
#include "TextUtil.h"

namespace tvplus {

std::optional<std::string> TDiskIncludeFiles::Find(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    // The cached listings answer most lookups; only the file that is taken is checked on disk
    // (it must be a regular file). A folder that cannot be listed is tried as spelt.
    if (auto resolved = Resolve(path))
        return plat::fileExists(*resolved) ? resolved : std::nullopt;
    if (plat::fileExists(path))
        return path;
    return std::nullopt;
}

std::optional<std::string> TDiskIncludeFiles::Read(const std::string& path) {
    return plat::readFile(path);
}

const TDiskIncludeFiles::Folder& TDiskIncludeFiles::Listing(const std::string& folder) {
    Folder& f = m_folders[folder];
    if (!f.listed) {
        f.listed = true;
        // listDir sorts by name, so the first entry kept for a lower-cased name is the one that
        // ResolvePathCase would choose.
        for (auto& e : plat::listDir(folder)) {
            f.byLowerName.emplace(plat::toLowerAscii(e.name), e.name);
            f.exact.emplace(e.name, e.isDir);
        }
    }
    return f;
}

// The same answer as plat::ResolvePathCase, but each folder is listed once per merge: a project
// of hundreds of include files, all named in upper case by the merge, would otherwise list the
// source folder once per INCLUDE.
std::optional<std::string> TDiskIncludeFiles::Resolve(const std::string& path) {
    std::string dir = plat::extractFileDir(path);
    std::string name = plat::extractFileName(path);
    if (name.empty())
        return std::nullopt;
    std::string resolvedDir = dir;
    if (!dir.empty() && dir != "/") {
        auto r = ResolveFolder(dir);
        if (!r)
            return std::nullopt;
        resolvedDir = *r;
    }
    if (name == "." || name == "..")
        return plat::joinPath(resolvedDir, name);
    const Folder& f = Listing(resolvedDir.empty() ? std::string(".") : resolvedDir);
    if (f.exact.count(name))
        return plat::joinPath(resolvedDir, name);
    auto it = f.byLowerName.find(plat::toLowerAscii(name));
    if (it == f.byLowerName.end())
        return std::nullopt;
    return plat::joinPath(resolvedDir, it->second);
}

std::optional<std::string> TDiskIncludeFiles::ResolveFolder(const std::string& folder) {
    auto it = m_resolvedFolders.find(folder);
    if (it != m_resolvedFolders.end())
        return it->second;
    std::optional<std::string> r;
    if (plat::dirExists(folder)) {
        r = folder;
    } else if (auto found = Resolve(folder); found && plat::dirExists(*found)) {
        r = found;
    }
    m_resolvedFolders.emplace(folder, r);
    return r;
}

std::optional<std::string> TMemoryIncludeFiles::Find(const std::string& path) {
    if (m_files.count(path))
        return path;
    for (const auto& [p, content] : m_files)
        if (plat::iequals(p, path))
            return p;
    return std::nullopt;
}

std::optional<std::string> TMemoryIncludeFiles::Read(const std::string& path) {
    ++m_reads;
    auto it = m_files.find(path);
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

} // namespace tvplus
