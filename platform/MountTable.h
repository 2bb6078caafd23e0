#pragma once
// The mounted file systems and what kind each is, for a search over "every fixed drive": the
// local disks are its roots, and pseudo and network file systems are never entered (a walk
// through /proc never ends, and a dead network mount hangs whoever looks at it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct MountEntry {
    uint64_t device = 0;    ///< the device number stat() gives for files below the mount
    std::string mountPoint; ///< absolute, escapes undone
    std::string fsType;     ///< "ext4", "proc", "nfs4", "fuse.sshfs", ...
};

/// Parses the text of /proc/self/mountinfo. Lines that do not have the expected fields are
/// skipped; octal escapes in the mount point ("\040" for a blank) are undone.
std::vector<MountEntry> parseMountInfo(std::string_view text);

/// The mount table of this process; empty when it cannot be read.
std::vector<MountEntry> readMountTable();

enum class FileSystemClass {
    LocalDisk, ///< a disk file system (or a union over one): a place to search from
    Pseudo,    ///< kernel views and the like: never entered
    Network,   ///< remote (or user-space file systems that may be): never entered
    Other,     ///< memory and image file systems: entered when reached, never a root
};

FileSystemClass classifyFileSystem(std::string_view fsType);

} // namespace plat
