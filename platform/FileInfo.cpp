#include "platform/FileInfo.h"

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

int64_t nanos(const timespec& t) {
    return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

FileStatus statusOf(const struct stat& st) {
    FileStatus s;
    s.creationTime = nanos(st.st_ctim);
    s.lastAccessTime = nanos(st.st_atim);
    s.lastWriteTime = nanos(st.st_mtim);
    s.size = st.st_size;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.mode = st.st_mode & 07777;
    s.owner = st.st_uid;
    return s;
}

} // namespace

std::optional<FileStatus> fileStatus(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return statusOf(st);
}

std::optional<FileStatus> entryStatus(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return statusOf(st);
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool ownedByThisUser(const FileStatus& s) {
    return s.owner == geteuid();
}

int64_t fileClockNow() {
    // File times come from the kernel's coarse clock, which may lag the precise one by a tick.
    timespec t{};
    clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return nanos(t);
}

bool isReadOnlyFile(const std::string& path) {
    auto s = fileStatus(path);
    if (!s)
        return false;
    return (s->mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

bool sameFileVersion(const FileStatus& a, const FileStatus& b) {
    return a.lastWriteTime == b.lastWriteTime && a.size == b.size && a.inode == b.inode &&
           a.device == b.device;
}

} // namespace plat
