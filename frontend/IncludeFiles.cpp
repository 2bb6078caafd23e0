#include "IncludeFiles.h"

#include "DirKinds.h"
#include "FileUtil.h"
#include "TextUtil.h"

#include <cstring>

namespace tvplus {

bool TIncludeFiles::ReadInto(const std::string& path, TReadBuffer& buffer) {
    auto content = Read(path);
    if (!content)
        return false;
    char* data = buffer.Reserve(content->size());
    if (!content->empty())
        std::memcpy(data, content->data(), content->size());
    buffer.SetSize(content->size());
    return true;
}

std::optional<std::string> TDiskIncludeFiles::Find(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    // The cached listings answer the lookups, and say which names are regular files (never a
    // pipe or a device that would block or never end a read). A folder that cannot be listed is
    // tried as spelt.
    if (auto resolved = Resolve(path)) {
        if (resolved->regularFile)
            return std::move(resolved->path);
        return std::nullopt;
    }
    if (plat::fileExists(path))
        return path;
    return std::nullopt;
}

std::optional<std::string> TDiskIncludeFiles::Read(const std::string& path) {
    return plat::readFile(path);
}

bool TDiskIncludeFiles::ReadInto(const std::string& path, TReadBuffer& buffer) {
    return plat::readFileInto(path, buffer);
}

const TDiskIncludeFiles::Folder& TDiskIncludeFiles::Listing(const std::string& folder) {
    Folder& f = m_folders[folder];
    if (!f.listed) {
        f.listed = true;
        // The listing is sorted by name, so the first entry kept for a lower-cased name is the one
        // that ResolvePathCase would choose.
        for (auto& e : plat::listDirKinds(folder)) {
            f.byLowerName.emplace(plat::toLowerAscii(e.name), e.name);
            f.regularFile.emplace(e.name, e.kind == plat::EntryKind::RegularFile);
        }
    }
    return f;
}

// The same answer as plat::ResolvePathCase, but each folder is listed once per merge: a project
// of hundreds of include files, all named in upper case by the merge, would otherwise list the
// source folder once per INCLUDE.
std::optional<TDiskIncludeFiles::Resolved> TDiskIncludeFiles::Resolve(const std::string& path) {
    std::string dir = plat::extractFileDir(path);
    std::string name = plat::extractFileName(path);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    std::string resolvedDir = dir;
    if (!dir.empty() && dir != "/") {
        auto r = ResolveFolder(dir);
        if (!r)
            return std::nullopt;
        resolvedDir = *r;
    }
    const Folder& f = Listing(resolvedDir.empty() ? std::string(".") : resolvedDir);
    auto exact = f.regularFile.find(name);
    if (exact != f.regularFile.end())
        return Resolved{plat::joinPath(resolvedDir, name), exact->second};
    auto it = f.byLowerName.find(plat::toLowerAscii(name));
    if (it == f.byLowerName.end())
        return std::nullopt;
    return Resolved{plat::joinPath(resolvedDir, it->second), f.regularFile.at(it->second)};
}

std::optional<std::string> TDiskIncludeFiles::ResolveFolder(const std::string& folder) {
    auto it = m_resolvedFolders.find(folder);
    if (it != m_resolvedFolders.end())
        return it->second;
    std::optional<std::string> r;
    if (plat::dirExists(folder)) {
        r = folder;
    } else {
        // Only the last component is looked up here; the ones before it resolve the same way.
        std::string parent = plat::extractFileDir(folder);
        std::string name = plat::extractFileName(folder);
        std::optional<std::string> resolvedParent = parent.empty() || parent == "/"
                                                        ? std::optional<std::string>(parent)
                                                        : ResolveFolder(parent);
        if (resolvedParent && !name.empty() && name != "." && name != "..") {
            const Folder& f = Listing(resolvedParent->empty() ? std::string(".") : *resolvedParent);
            auto match = f.byLowerName.find(plat::toLowerAscii(name));
            if (match != f.byLowerName.end()) {
                std::string candidate = plat::joinPath(*resolvedParent, match->second);
                // The exact name first, when it is there.
                if (f.regularFile.count(name))
                    candidate = plat::joinPath(*resolvedParent, name);
                if (plat::dirExists(candidate))
                    r = candidate;
            }
        }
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
