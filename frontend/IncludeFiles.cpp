#include "frontend/IncludeFiles.h"

#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdint>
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
    return plat::readFile(path, ReadLimit);
}

bool TDiskIncludeFiles::ReadInto(const std::string& path, TReadBuffer& buffer) {
    return plat::readFileInto(path, buffer, ReadLimit);
}

bool TDiskIncludeFiles::TooLarge(const std::string& path) {
    auto size = plat::fileSize(path);
    return size && uint64_t(*size) > ReadLimit;
}

const plat::KindedEntry* TDiskIncludeFiles::Folder::Exact(std::string_view name) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), name,
                               [](const plat::KindedEntry& e, std::string_view n) {
                                   return std::string_view(e.name) < n;
                               });
    return it != entries.end() && it->name == name ? &*it : nullptr;
}

const plat::KindedEntry* TDiskIncludeFiles::Folder::AnyCase(std::string_view name) const {
    const std::string lower = plat::toLowerAscii(name);
    auto it = std::lower_bound(
        byLowerName.begin(), byLowerName.end(), lower,
        [](const std::pair<std::string, size_t>& e, const std::string& n) { return e.first < n; });
    return it != byLowerName.end() && it->first == lower ? &entries[it->second] : nullptr;
}

const TDiskIncludeFiles::Folder& TDiskIncludeFiles::Listing(const std::string& folder) {
    Folder& f = m_folders[folder];
    if (!f.listed) {
        f.listed = true;
        // The listing is sorted by name and the sort by lower-cased name keeps that order among
        // equals, so the first entry found for a lower-cased name is the one that
        // ResolvePathCase would choose.
        f.entries = plat::listDirKinds(folder);
        f.byLowerName.reserve(f.entries.size());
        for (size_t i = 0; i < f.entries.size(); ++i)
            f.byLowerName.emplace_back(plat::toLowerAscii(f.entries[i].name), i);
        std::stable_sort(f.byLowerName.begin(), f.byLowerName.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return f;
}

// The same answer as plat::ResolvePathCase, but each folder is listed once per merge: a project
// of hundreds of include files, all named in upper case by the merge, would otherwise list the
// source folder once per INCLUDE.
std::optional<TDiskIncludeFiles::Resolved> TDiskIncludeFiles::Resolve(const std::string& path) {
    const std::string dir = plat::extractFileDir(path);
    const std::string name = plat::extractFileName(path);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    const std::string* resolvedDir = &dir;
    if (!dir.empty() && dir != "/") {
        const std::optional<std::string>& r = ResolveFolder(dir);
        if (!r)
            return std::nullopt;
        resolvedDir = &*r;
    }
    const Folder& f = Listing(resolvedDir->empty() ? std::string(".") : *resolvedDir);
    const plat::KindedEntry* e = f.Exact(name);
    if (!e)
        e = f.AnyCase(name);
    if (!e)
        return std::nullopt;
    return Resolved{plat::joinPath(*resolvedDir, e->name), e->kind == plat::EntryKind::RegularFile};
}

const std::optional<std::string>& TDiskIncludeFiles::ResolveFolder(const std::string& folder) {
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
            // The exact name first, when it is there.
            const plat::KindedEntry* match = f.Exact(name);
            if (!match)
                match = f.AnyCase(name);
            if (match) {
                std::string candidate = plat::joinPath(*resolvedParent, match->name);
                if (plat::dirExists(candidate))
                    r = candidate;
            }
        }
    }
    return m_resolvedFolders.emplace(folder, std::move(r)).first->second;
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
    if (it == m_files.end() || TooLarge(path))
        return std::nullopt;
    return it->second;
}

bool TMemoryIncludeFiles::TooLarge(const std::string& path) {
    auto it = m_files.find(path);
    return it != m_files.end() && it->second && it->second->size() > ReadLimit;
}

} // namespace tvplus
