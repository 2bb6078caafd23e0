#pragma once
// What the editor needs to know about a file on disk: its three times, whether its content may
// have been replaced since it was read (time, size and identity), and whether it is read-only.

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

struct FileStatus {
    /// Nanoseconds since the epoch. This platform keeps no creation time: the time of the last
    /// status change stands in for it.
    int64_t creationTime = 0;
    int64_t lastAccessTime = 0;
    int64_t lastWriteTime = 0;
    int64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    unsigned mode = 0; ///< permission bits
};

/// The status of a regular file (following links); nullopt when it is missing or not a file.
std::optional<FileStatus> fileStatus(const std::string& path);

/// True when the file exists and must not be written in place: it has no write permission bit
/// at all (the "read-only attribute", which binds every user including root), or this process
/// may not write it.
bool isReadOnlyFile(const std::string& path);

/// True when two readings describe the same content version: same write time, size and file
/// identity. A file replaced by a rename or rewritten with another length differs even when
/// the clock did not advance between the writes.
bool sameFileVersion(const FileStatus& a, const FileStatus& b);

} // namespace plat
