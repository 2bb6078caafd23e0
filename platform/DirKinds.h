#pragma once
// Folder listings that say what each entry is: callers looking for regular files among many
// names (the front end's include search) need no status call per name.

#include <string>
#include <vector>

namespace plat {

enum class EntryKind { RegularFile, Folder, Other };

struct KindedEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
};

/// Entries of a folder without "." and "..", sorted by name. Links are followed: a link to a
/// regular file is a RegularFile, a link to a folder a Folder, a dangling link Other; devices,
/// pipes and sockets are Other. Empty when the folder cannot be read.
std::vector<KindedEntry> listDirKinds(const std::string& path);

} // namespace plat
