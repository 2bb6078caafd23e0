#pragma once
// How the include merger reaches files: on disk, with names that are not found as spelt resolved
// case-insensitively (folder listings are read once per merge), or in memory for tests and fuzzing.

#include "platform/DirKinds.h"
#include "platform/ReadBuffer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tvplus {

/// What the merger reads a file into; zero bytes follow the text (see plat::ReadBuffer).
using TReadBuffer = plat::ReadBuffer;

class TIncludeFiles {
public:
    virtual ~TIncludeFiles() = default;
    /// The largest source or include file that is read; a larger one is refused.
    size_t ReadLimit = plat::kSourceReadLimit;
    /// Whether the file is too large to be read (after a read failed, to say why).
    virtual bool TooLarge(const std::string& path) = 0;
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
    bool TooLarge(const std::string& path) override;

private:
    /// A folder's listing, searched by halving: built and dropped once per merge for every
    /// folder, it costs less than hash tables of the same names.
    struct Folder {
        bool listed = false;
        std::vector<plat::KindedEntry> entries; ///< in name order
        /// Lower-cased names with the entries they come from, in name order; among entries whose
        /// names differ only in letter case, the first in name order comes first.
        std::vector<std::pair<std::string, size_t>> byLowerName;

        const plat::KindedEntry* Exact(std::string_view name) const;
        /// The first entry in name order whose name matches, whatever the letter case.
        const plat::KindedEntry* AnyCase(std::string_view name) const;
    };
    struct Resolved {
        std::string path;
        bool regularFile = false;
    };
    const Folder& Listing(const std::string& folder);
    std::optional<Resolved> Resolve(const std::string& path);
    /// The folder as it is on disk; the answer is kept for the merge.
    const std::optional<std::string>& ResolveFolder(const std::string& folder);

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
    bool TooLarge(const std::string& path) override;
    int ReadCount() const { return m_reads; }

private:
    std::map<std::string, std::optional<std::string>> m_files;
    int m_reads = 0;
};

} // namespace tvplus
