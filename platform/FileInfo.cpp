#include "FileInfo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {
int64_t nanos(const timespec& t) {
    return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
} // namespace

std::optional<FileStatus> fileStatus(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStatus s;
    s.creationTime = nanos(st.st_ctim);
    s.lastAccessTime = nanos(st.st_atim);
    s.lastWriteTime = nanos(st.st_mtim);
    s.size = st.st_size;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.mode = st.st_mode & 07777;
    return s;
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
