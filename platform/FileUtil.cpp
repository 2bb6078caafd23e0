#include "platform/FileUtil.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

std::string extractFileDir(std::string_view path) {
    auto pos = path.rfind('/');
    if (pos == std::string_view::npos)
        return {};
    if (pos == 0)
        return "/";
    return std::string(path.substr(0, pos));
}

std::string extractFilePath(std::string_view path) {
    auto pos = path.rfind('/');
    if (pos == std::string_view::npos)
        return {};
    return std::string(path.substr(0, pos + 1));
}

std::string extractFileName(std::string_view path) {
    auto pos = path.rfind('/');
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

static size_t extDot(std::string_view path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

std::string extractFileExt(std::string_view path) {
    auto dot = extDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string changeFileExt(std::string_view path, std::string_view ext) {
    auto dot = extDot(path);
    std::string r(dot == std::string_view::npos ? path : path.substr(0, dot));
    r += ext;
    return r;
}

std::string includeTrailingSlash(std::string_view path) {
    std::string r(path);
    if (r.empty() || r.back() != '/')
        r += '/';
    return r;
}

std::string excludeTrailingSlash(std::string_view path) {
    std::string r(path);
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    return includeTrailingSlash(folder) + std::string(name);
}

bool isAbsolutePath(std::string_view path) {
    return !path.empty() && path[0] == '/';
}

std::string currentFolder() {
    std::string buf(4096, '\0');
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::string absolutePath(std::string_view path) {
    std::string full = isAbsolutePath(path) ? std::string(path) : joinPath(currentFolder(), path);
    std::vector<std::string> parts;
    for (auto& p : splitOn(full, '/')) {
        if (p.empty() || p == ".")
            continue;
        if (p == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(p);
    }
    std::string r;
    for (auto& p : parts) {
        r += '/';
        r += p;
    }
    return r.empty() ? "/" : r;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::optional<int64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

std::optional<int64_t> fileModTime(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool isWritable(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

bool isBasicSourceName(std::string_view path) {
    const std::string ext = toLowerAscii(extractFileExt(path));
    for (const char* kind : {".bas", ".inc", ".tdp", ".str", ".fnt", ".ltd"})
        if (ext == kind)
            return true;
    return false;
}

namespace {

/// The real path of an existing file or folder, or of the existing folder of a missing name
/// followed by that name; "" when neither resolves.
std::string realPathOf(const std::string& path) {
    if (char* r = realpath(path.c_str(), nullptr)) {
        std::string out(r);
        std::free(r);
        return out;
    }
    std::string dir = extractFileDir(absolutePath(path));
    if (dir.empty())
        return {};
    char* r = realpath(dir.c_str(), nullptr);
    if (!r)
        return {};
    std::string out = joinPath(r, extractFileName(path));
    std::free(r);
    return out;
}

} // namespace

bool isInsideFolderTree(const std::string& path, const std::string& folder) {
    const std::string real = realPathOf(path);
    const std::string root = realPathOf(folder);
    if (real.empty() || root.empty())
        return false;
    const std::string prefix = includeTrailingSlash(root);
    return real.size() > prefix.size() && real.compare(0, prefix.size(), prefix) == 0;
}

bool mayDeriveFilesBeside(const std::string& file, const std::string& programFile) {
    if (file.empty() || programFile.empty() || !isBasicSourceName(file))
        return false;
    std::string folder = extractFileDir(absolutePath(programFile));
    return !folder.empty() && isInsideFolderTree(file, folder);
}

std::string ResolvePathCase(const std::string& path) {
    if (path.empty() || pathExists(path))
        return path;
    const bool abs = isAbsolutePath(path);
    std::string result = abs ? "/" : "";
    for (const auto& part : splitOn(path, '/')) {
        if (part.empty())
            continue;
        std::string candidate = result + part;
        if (part != "." && part != ".." && !pathExists(candidate)) {
            std::string folder = result.empty() ? "." : result;
            std::string match;
            for (const auto& e : listDir(folder)) {
                if (iequals(e.name, part)) {
                    match = e.name;
                    break;
                }
            }
            if (match.empty())
                return path;
            candidate = result + match;
        }
        result = candidate + "/";
    }
    if (path.back() != '/' && result.size() > 1)
        result.pop_back();
    return result;
}

std::string readLimitText(size_t limit) {
    if (limit >= (size_t(1) << 20) && limit % (size_t(1) << 20) == 0)
        return std::to_string(limit >> 20) + " MB";
    if (limit >= 1024 && limit % 1024 == 0)
        return std::to_string(limit >> 10) + " KB";
    return std::to_string(limit) + " bytes";
}

std::optional<std::string> readFile(const std::string& path, size_t limit, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<std::string> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        int e = errno;
        close(fd);
        return fail(path + ": " + std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return fail(path + " is not a regular file");
    }
    if (st.st_size > 0 && uint64_t(st.st_size) > limit) {
        close(fd);
        return fail(path + " is larger than " + readLimitText(limit));
    }
    std::string data;
    if (st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            close(fd);
            return fail(path + ": " + std::strerror(e));
        }
        if (n == 0)
            break;
        // A file that grows while it is read, or one whose size the kernel does not know, is
        // held to the same limit.
        if (data.size() + size_t(n) > limit) {
            close(fd);
            return fail(path + " is larger than " + readLimitText(limit));
        }
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return data;
}

static bool writeAll(int fd, std::string_view bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

static void setErr(std::string* err, const std::string& what) {
    if (err)
        *err = what + ": " + std::strerror(errno);
}

// ---- temporary files ----
//
// Temporary files and scratch folders are named ".tvx-<pid>-XXXXXX.tmp": short, so a name near
// the file system's limit can still be saved, and telling which process made them. The writer
// holds an flock on each for as long as it works on it, and a file is renamed into place before
// it is closed, so a temporary that is unlocked and whose process is gone was left by a writer
// that was killed.

namespace {

constexpr std::string_view kTempPrefix = ".tvx-";
constexpr std::string_view kTempSuffix = ".tmp";

/// The process id in a temporary name of ours; 0 when the name is not one.
pid_t temporaryOwner(std::string_view name) {
    if (name.size() < kTempPrefix.size() + kTempSuffix.size() + 8 ||
        name.substr(0, kTempPrefix.size()) != kTempPrefix ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return 0;
    std::string_view rest =
        name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6)
        return 0;
    long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 0x3FFFFFFF)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid_t(pid);
}

std::string temporaryTemplate(const std::string& dir) {
    return joinPath(dir, std::string(kTempPrefix) + std::to_string(getpid()) + "-XXXXXX" +
                             std::string(kTempSuffix));
}

bool processGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

/// Takes the writer's lock on a fresh temporary (file or folder).
void holdTemporary(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

} // namespace

void removeStaleTemporaries(const std::string& folder) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (dirent* e = readdir(d)) {
        const pid_t owner = temporaryOwner(e->d_name);
        if (owner <= 0 || owner == getpid() || !processGone(owner))
            continue;
        std::string path = joinPath(folder, e->d_name);
        // Never through a link, only what this user made, and only when no writer holds it.
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() &&
            (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            stale.push_back(path);
        close(fd);
    }
    closedir(d);
    for (const auto& path : stale)
        removeTree(path);
}

namespace {

/// What the final name of a write is: the link's final target when links are followed, the
/// name itself otherwise. nullopt (errno set) for a chain of links that does not end.
std::optional<std::string> writeTarget(const std::string& path, bool followLinks) {
    std::string p = path;
    if (!followLinks)
        return p;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::string target(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(p.c_str(), target.data(), target.size());
        if (n < 0)
            return p;
        target.resize(size_t(n));
        if (!isAbsolutePath(target)) {
            std::string dir = extractFileDir(p);
            target = dir.empty() ? target : joinPath(dir, target);
        }
        p = target;
    }
    errno = ELOOP;
    return std::nullopt;
}

bool writeAtomic(const std::string& path, std::string_view bytes, std::string* err,
                 bool followLinks, std::optional<mode_t> wantedMode = std::nullopt) {
    auto target = writeTarget(path, followLinks);
    if (!target) {
        setErr(err, "cannot resolve " + path);
        return false;
    }
    struct stat existing {};
    if (followLinks && lstat(target->c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A FIFO, a device or a folder is not a file to be replaced by a save: as root, a
        // rename would even replace a device node.
        if (err)
            *err = "cannot replace " + path + ": " + *target + " is not a regular file";
        return false;
    }
    std::string dir = extractFileDir(*target);
    if (dir.empty())
        dir = ".";
    removeStaleTemporaries(dir);
    std::string tmpl = temporaryTemplate(dir);
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemps(name.data(), int(kTempSuffix.size()), O_CLOEXEC);
    if (fd < 0) {
        setErr(err, "cannot create a temporary file in " + dir);
        return false;
    }
    holdTemporary(fd);
    std::string tmp(name.data());
    mode_t mode;
    struct stat st {};
    if (wantedMode) {
        mode = *wantedMode;
    } else if (lstat(target->c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    (void)fchmod(fd, mode); // keeping the permissions is best effort
    bool ok = writeAll(fd, bytes);
    if (!ok)
        setErr(err, "cannot write " + path);
    if (ok && fsync(fd) != 0) {
        setErr(err, "cannot write " + path);
        ok = false;
    }
    // Renamed while still held, so that no other writer ever finds it unlocked and takes it for
    // the leftover of a killed one.
    if (ok && rename(tmp.c_str(), target->c_str()) != 0) {
        setErr(err, "cannot replace " + path);
        ok = false;
    }
    if (!ok)
        unlink(tmp.c_str());
    if (close(fd) != 0 && ok) {
        setErr(err, "cannot write " + path);
        ok = false;
    }
    return ok;
}

} // namespace

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* err) {
    return writeAtomic(path, bytes, err, true);
}

bool replaceFileAtomic(const std::string& path, std::string_view bytes, std::string* err) {
    return writeAtomic(path, bytes, err, false);
}

bool writeFile(const std::string& path, std::string_view bytes, std::string* err) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        setErr(err, "cannot open " + path);
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (!ok)
        setErr(err, "cannot write " + path);
    if (close(fd) != 0 && ok) {
        setErr(err, "cannot write " + path);
        ok = false;
    }
    return ok;
}

bool appendFile(const std::string& path, std::string_view bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    return close(fd) == 0 && ok;
}

ScratchFolder::ScratchFolder(const std::string& parent, std::string* err) {
    std::string dir = parent.empty() ? std::string(".") : parent;
    removeStaleTemporaries(dir);
    std::string tmpl = temporaryTemplate(dir);
    // mkdtemp wants the X's last: make the name without the suffix, then rename it on.
    std::string base = tmpl.substr(0, tmpl.size() - kTempSuffix.size());
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        setErr(err, "cannot create a scratch folder in " + dir);
        return;
    }
    std::string made(name.data());
    std::string path = made + std::string(kTempSuffix);
    int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        holdTemporary(fd);
    if (fd < 0 || rename(made.c_str(), path.c_str()) != 0) {
        setErr(err, "cannot create a scratch folder in " + dir);
        if (fd >= 0)
            close(fd);
        rmdir(made.c_str());
        return;
    }
    m_path = path;
    m_lockFd = fd;
}

ScratchFolder::~ScratchFolder() {
    if (!m_path.empty())
        removeTree(m_path);
    if (m_lockFd >= 0)
        close(m_lockFd);
}

std::string ScratchFolder::file(std::string_view name) const {
    return joinPath(m_path, name);
}

bool ScratchFolder::moveInto(std::string_view name, const std::string& target) const {
    if (m_path.empty())
        return false;
    std::string from = file(name);
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return rename(from.c_str(), target.c_str()) == 0;
}

bool createDir(const std::string& path, unsigned mode) {
    if (dirExists(path))
        return true;
    return mkdir(path.c_str(), mode) == 0 || dirExists(path);
}

bool createDirs(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    if (dirExists(path))
        return true;
    std::string parent = extractFileDir(excludeTrailingSlash(path));
    if (!parent.empty() && parent != path && !dirExists(parent) && !createDirs(parent, 0755))
        return false;
    return createDir(excludeTrailingSlash(path), mode);
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool copyFile(const std::string& from, const std::string& to, bool overwrite) {
    if (!overwrite && pathExists(to))
        return false;
    auto data = readFile(from);
    if (!data)
        return false;
    struct stat st {};
    if (stat(from.c_str(), &st) != 0)
        return false;
    return writeAtomic(to, *data, nullptr, true, mode_t(st.st_mode & 0777));
}

bool makeWritable(const std::string& path) {
    // Opened without following a link, then changed through the descriptor's own name, so the
    // file that was checked is the one changed even when the name is swapped meanwhile.
    int fd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && (st.st_mode & S_IWUSR) == 0) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = chmod(self.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
    }
    close(fd);
    return ok;
}

std::vector<DirEntry> listDir(const std::string& path) {
    std::vector<DirEntry> out;
    DIR* d = opendir(path.empty() ? "." : path.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirEntry de;
        de.name = name;
        if (e->d_type == DT_DIR)
            de.isDir = true;
        else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            de.isDir = dirExists(joinPath(path, name));
        out.push_back(std::move(de));
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

bool removeTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return true;
    if (S_ISDIR(st.st_mode)) {
        chmod(path.c_str(), 0700);
        for (const auto& e : listDir(path))
            removeTree(joinPath(path, e.name));
        return rmdir(path.c_str()) == 0;
    }
    return unlink(path.c_str()) == 0;
}

std::string makeTempDir(std::string_view prefix) {
    const char* t = std::getenv("TMPDIR");
    std::string base = (t && *t) ? excludeTrailingSlash(t) : "/tmp";
    std::string tmpl = base + "/" + std::string(prefix) + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return {};
    return std::string(buf.data());
}

} // namespace plat
