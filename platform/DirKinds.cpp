#include "platform/DirKinds.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace plat {

std::vector<KindedEntry> listDirKinds(const std::string& path) {
    std::vector<KindedEntry> out;
    const std::string folder = path.empty() ? std::string(".") : path;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return out;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (dirent* e = readdir(d)) {
        KindedEntry entry;
        entry.name = e->d_name;
        if (entry.name == "." || entry.name == "..")
            continue;
        switch (e->d_type) {
        case DT_REG:
            entry.kind = EntryKind::RegularFile;
            break;
        case DT_DIR:
            entry.kind = EntryKind::Folder;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // The listing does not say: ask, following links.
            struct stat st {};
            if (stat((prefix + entry.name).c_str(), &st) == 0)
                entry.kind = S_ISREG(st.st_mode)   ? EntryKind::RegularFile
                             : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                                   : EntryKind::Other;
            break;
        }
        default:
            break;
        }
        out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(),
              [](const KindedEntry& a, const KindedEntry& b) { return a.name < b.name; });
    return out;
}

} // namespace plat
