#include "FileUtil.h"

#include "TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

bool isAbsolutePath(std::string_view path) { return !path.empty() && path[0] == '/'; }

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

bool isWritable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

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

std::optional<std::string> readFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return std::nullopt;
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
            close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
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

bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* err) {
    std::string dir = extractFileDir(path);
    if (dir.empty())
        dir = ".";
    std::string tmpl = joinPath(dir, "." + extractFileName(path) + ".XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        setErr(err, "cannot create a temporary file in " + dir);
        return false;
    }
    std::string tmp(name.data());
    mode_t mode;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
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
    if (close(fd) != 0 && ok) {
        setErr(err, "cannot write " + path);
        ok = false;
    }
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
        setErr(err, "cannot replace " + path);
        ok = false;
    }
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool writeFile(const std::string& path, std::string_view bytes, std::string* err) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    return close(fd) == 0 && ok;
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

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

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
    if (!writeFileAtomic(to, *data))
        return false;
    chmod(to.c_str(), st.st_mode & 0777);
    return true;
}

bool makeWritable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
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
