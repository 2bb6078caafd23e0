#include "platform/PrivateFiles.h"

#include "platform/FileUtil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

void setErr(std::string* err, const std::string& text) {
    if (err)
        *err = text;
}

bool writeAllFd(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        done += static_cast<size_t>(k);
    }
    return true;
}

} // namespace

bool ensurePrivateFolder(const std::string& path, std::string* err) {
    if (path.empty()) {
        setErr(err, "no folder");
        return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        setErr(err, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setErr(err, path + " is not a folder");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        setErr(err, path + " belongs to another user");
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        setErr(err, path + " is open to other users");
        return false;
    }
    return true;
}

bool createFileExclusive(const std::string& path, std::string_view bytes, std::string* err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setErr(err, "cannot create " + path + ": " + std::strerror(errno));
        return false;
    }
    bool ok = writeAllFd(fd, bytes);
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        setErr(err, "cannot write " + path);
    }
    return ok;
}

bool replaceFilePrivate(const std::string& path, std::string_view bytes, std::string* err) {
    std::string dir = extractFileDir(path);
    if (dir.empty())
        dir = ".";
    std::string tmpl = joinPath(dir, "." + extractFileName(path) + ".XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC); // exclusive, mode 0600
    if (fd < 0) {
        setErr(err, "cannot create a temporary file in " + dir);
        return false;
    }
    bool ok = writeAllFd(fd, bytes);
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(name.data(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(name.data());
        setErr(err, "cannot replace " + path);
    }
    return ok;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes,
                                           bool followLinks) {
    // O_NONBLOCK: a pipe planted under the name must not stop the reader.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            // The file may have grown since fstat: read on, up to the limit.
            if (out.size() >= maxBytes + 1)
                break;
            out.resize(std::min(maxBytes + 1, out.size() + 4096));
        }
        ssize_t k = ::read(fd, out.data() + got, out.size() - got);
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (k == 0)
            break;
        got += static_cast<size_t>(k);
    }
    ::close(fd);
    if (got > maxBytes)
        return std::nullopt;
    out.resize(got);
    return out;
}

std::optional<std::pair<uint64_t, uint64_t>> folderIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

} // namespace plat
