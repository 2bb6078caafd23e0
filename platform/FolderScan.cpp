/*
 * Lists a folder's entries from the directory stream alone, sorting them by name and recording
 * each entry's kind as the listing reports it, and looks at one path through stat to get its kind
 * and its device and inode. listFolder opens the folder by descriptor and reads until the end, an
 * error or a cancel request, skipping "." and "..". Its complete flag is set only when the read
 * reached the end cleanly. pathInfo follows links, so it describes what a path leads to.
 */
#include "platform/FolderScan.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

FolderListing listFolder(const std::string& path, const std::atomic<bool>* cancel) {
    FolderListing out;
    if (path.empty())
        return out;
    // O_DIRECTORY refuses anything but a folder (a FIFO would block a plain open).
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return out;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return out;
    }
    bool broken = false;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            broken = true;
            break;
        }
        // readdir returns null both at the end and on an error, so errno is cleared first; only a
        // nonzero errno afterwards marks the listing broken, and the entries already read are
        // kept.
        errno = 0;
        dirent* e = readdir(d);
        if (!e) {
            broken = errno != 0;
            break;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        ListedEntry entry;
        entry.name = name;
        // d_type comes from the listing itself, with no extra look at the entry; a file system
        // that does not fill it in gives DT_UNKNOWN, kept as Unknown so a caller can look closer.
        switch (e->d_type) {
        case DT_REG:
            entry.kind = ListedKind::File;
            break;
        case DT_DIR:
            entry.kind = ListedKind::Folder;
            break;
        case DT_LNK:
            entry.kind = ListedKind::Link;
            break;
        case DT_UNKNOWN:
            entry.kind = ListedKind::Unknown;
            break;
        default:
            entry.kind = ListedKind::Other;
            break;
        }
        out.entries.push_back(std::move(entry));
    }
    // fdopendir took over fd, so closedir closes it as well; fd must not be closed again.
    closedir(d);
    std::sort(out.entries.begin(), out.entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
    out.complete = !broken;
    return out;
}

PathInfo pathInfo(const std::string& path) {
    PathInfo info;
    struct stat st {};
    // stat follows links, so a dangling link or a loop of links fails here and leaves kind Missing
    // with a zero id.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return info;
    info.kind = S_ISREG(st.st_mode)   ? PathKind::File
                : S_ISDIR(st.st_mode) ? PathKind::Folder
                                      : PathKind::Other;
    info.id.device = uint64_t(st.st_dev);
    info.id.inode = uint64_t(st.st_ino);
    return info;
}

} // namespace plat
