#pragma once
// What a search over whole folder trees needs from the file system: a folder's entries as its
// listing gives them (no look at each entry, so a folder of many files costs one read), a
// closer look at the few entries that matter (isExecutableFile is in ProcessTree.h), and each
// folder's identity, so that a folder met twice (through a link, or a link that leads back up)
// is entered once. Nothing here depends on, or changes, the process's current folder.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

/// A folder's identity: its file system's device number and its inode.
struct FolderId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

/// What the listing says an entry is (links are not followed).
enum class ListedKind { File, Folder, Link, Other, Unknown };

struct ListedEntry {
    std::string name;
    ListedKind kind = ListedKind::Unknown;
};

struct FolderListing {
    /// Entries without "." and "..", sorted by name (byte order), so a search visits a tree
    /// the same way every time.
    std::vector<ListedEntry> entries;
    /// False when the folder could not be opened, or its listing broke off (the entries read
    /// before the error are kept), or the read was cancelled.
    bool complete = false;
};

/// Lists a folder. When cancel is given and becomes true, the listing stops at the next
/// entry. A folder that cannot be opened gives no entries and complete == false.
FolderListing listFolder(const std::string& path, const std::atomic<bool>* cancel = nullptr);

/// What a path is once links are followed.
enum class PathKind { Missing, File, Folder, Other };

struct PathInfo {
    PathKind kind = PathKind::Missing;
    FolderId id; ///< device and inode of what the path leads to
};

/// Looks at a path, following links (a dangling link or a loop of links is Missing).
PathInfo pathInfo(const std::string& path);

} // namespace plat
