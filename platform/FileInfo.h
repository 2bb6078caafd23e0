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
    unsigned mode = 0;  ///< permission bits
    unsigned owner = 0; ///< the owning user's id
};

/// The status of a regular file (following links); nullopt when it is missing or not a file.
std::optional<FileStatus> fileStatus(const std::string& path);

/// The status of the name itself, without following a link: nullopt when it is missing or is
/// not a regular file (a symbolic link is not).
std::optional<FileStatus> entryStatus(const std::string& path);

/// True when the name exists in its folder, whatever it is (a link to nowhere too).
bool entryExists(const std::string& path);

/// True when the file belongs to the user this process runs as.
bool ownedByThisUser(const FileStatus& s);

/// The time the file system gives a file written now, rounded down to its clock's step, so
/// that a file written after this call never carries an earlier write time.
int64_t fileClockNow();

/// True when the file exists and must not be written in place: it has no write permission bit
/// at all (the "read-only attribute", which binds every user including root), or this process
/// may not write it.
bool isReadOnlyFile(const std::string& path);

/// True when two readings describe the same content version: same write time, size and file
/// identity. A file replaced by a rename or rewritten with another length differs even when
/// the clock did not advance between the writes.
bool sameFileVersion(const FileStatus& a, const FileStatus& b);

} // namespace plat
