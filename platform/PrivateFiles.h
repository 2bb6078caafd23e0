#pragma once
// Files that pass between this program and the programs it starts, kept in a private folder:
// the folder is checked before use, new names are claimed with exclusive creation, and a file
// is replaced through a fresh temporary file and a rename, so a link planted under a name is
// replaced, never followed, and a reader sees the old or the new bytes, never a mixture.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

/// Creates the folder (mode 0700) when it is missing, then checks that it is a real folder
/// (not a link), owned by this user and closed to everyone else. False, with err filled,
/// otherwise.
[[nodiscard]] bool ensurePrivateFolder(const std::string& path, std::string* err = nullptr);

/// Creates a file that did not exist under that name (mode 0600) and writes the bytes. False
/// when the name exists in any form (file, folder, link, even a dangling one) or on failure.
[[nodiscard]] bool createFileExclusive(const std::string& path, std::string_view bytes,
                                       std::string* err = nullptr);

/// Replaces the file with the bytes through a new temporary file in the same folder (mode
/// 0600) and a rename. Whatever stood under the name, a link included, is replaced.
[[nodiscard]] bool replaceFilePrivate(const std::string& path, std::string_view bytes,
                                      std::string* err = nullptr);

/// Reads a regular file of at most maxBytes. A link is followed only when followLinks is set;
/// a missing file, a folder, a device, a pipe or a file over the limit gives nullopt (a pipe
/// is never waited on).
std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes,
                                           bool followLinks);

/// What tells two names of one folder apart from two folders (device and inode, links
/// followed); nullopt when the path is not a folder.
std::optional<std::pair<uint64_t, uint64_t>> folderIdentity(const std::string& path);

} // namespace plat
