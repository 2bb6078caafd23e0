#pragma once
// How the include merger reaches files: on disk, with names that are not found as spelt resolved
// case-insensitively (folder listings are read once per merge), or in memory for tests and fuzzing.

#include "ReadBuffer.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace tvplus {

/// What the merger reads a file into; zero bytes follow the text (see plat::ReadBuffer).
using TReadBuffer = plat::ReadBuffer;

class TIncludeFiles {
public:
    virtual ~TIncludeFiles() = default;
    /// The path as it is on disk when a regular file lies there, spelt so or differing only in
    /// letter case; nullopt otherwise.
    virtual std::optional<std::string> Find(const std::string& path) = 0;
    /// The whole file; nullopt when it cannot be read.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    /// The whole file into buffer; false when it cannot be read (buffer then holds nothing
    /// useful). By default a copy of what Read gives.
    virtual bool ReadInto(const std::string& path, TReadBuffer& buffer);
};

class TDiskIncludeFiles : public TIncludeFiles {
public:
    std::optional<std::string> Find(const std::string& path) override;
    std::optional<std::string> Read(const std::string& path) override;
    bool ReadInto(const std::string& path, TReadBuffer& buffer) override;

private:
    struct Folder {
        bool listed = false;
        /// Lower-cased name -> the first entry in name order with that name.
        std::unordered_map<std::string, std::string> byLowerName;
        std::unordered_map<std::string, bool> regularFile; ///< every name -> is a regular file
    };
    struct Resolved {
        std::string path;
        bool regularFile = false;
    };
    const Folder& Listing(const std::string& folder);
    std::optional<Resolved> Resolve(const std::string& path);
    std::optional<std::string> ResolveFolder(const std::string& folder);

    std::unordered_map<std::string, Folder> m_folders;
    std::unordered_map<std::string, std::optional<std::string>> m_resolvedFolders;
};

/// Files held in memory, keyed by path; Find matches paths case-insensitively.
class TMemoryIncludeFiles : public TIncludeFiles {
public:
    void Add(const std::string& path, std::string content) { m_files[path] = std::move(content); }
    /// A file that exists but cannot be read.
    void AddUnreadable(const std::string& path) { m_files[path] = std::nullopt; }
    std::optional<std::string> Find(const std::string& path) override;
    std::optional<std::string> Read(const std::string& path) override;
    int ReadCount() const { return m_reads; }

private:
    std::map<std::string, std::optional<std::string>> m_files;
    int m_reads = 0;
};

} // namespace tvplus
