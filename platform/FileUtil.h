#pragma once
// Files and folders: whole-file reads, atomic replacement, folder creation and listing,
// case-insensitive path resolution, and the path-name rules used everywhere.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- path names ("/" separated) ----
/// Folder part without the trailing "/" ("" for a bare name, "/" for a file in the root).
std::string extractFileDir(std::string_view path);
/// Folder part with its trailing "/" ("" for a bare name).
std::string extractFilePath(std::string_view path);
std::string extractFileName(std::string_view path);
/// Extension with its dot, from the last dot of the file name; "" when the name has none.
std::string extractFileExt(std::string_view path);
/// The path with its extension (from the last dot of the file name) replaced by ext.
std::string changeFileExt(std::string_view path, std::string_view ext);
std::string includeTrailingSlash(std::string_view path);
std::string excludeTrailingSlash(std::string_view path);
std::string joinPath(std::string_view folder, std::string_view name);
bool isAbsolutePath(std::string_view path);
std::string currentFolder();
/// Makes a relative path absolute against the current folder and removes "." and ".."
/// components lexically (symbolic links are not followed).
std::string absolutePath(std::string_view path);

// ---- queries ----
bool fileExists(const std::string& path); ///< a regular file (or a link to one)
bool dirExists(const std::string& path);
bool pathExists(const std::string& path);
std::optional<int64_t> fileSize(const std::string& path);
/// Modification time in nanoseconds since the epoch; nullopt when the file is missing.
std::optional<int64_t> fileModTime(const std::string& path);
bool isWritable(const std::string& path);

/// Returns the path with each component that does not exist as spelt replaced by the entry of
/// its folder that matches it case-insensitively (the first such entry in name order). A path
/// that cannot be resolved comes back unchanged.
std::string ResolvePathCase(const std::string& path);

// ---- reading and writing ----
std::optional<std::string> readFile(const std::string& path);
/// Replaces the file with the given bytes through a temporary file in the same folder and a
/// rename, keeping the old file's permission bits (0644 minus the umask for a new file).
/// On failure the old file is untouched, the temporary file removed and err filled.
bool writeFileAtomic(const std::string& path, std::string_view bytes, std::string* err = nullptr);
/// Plain in-place write, for scratch files that the programs own.
bool writeFile(const std::string& path, std::string_view bytes, std::string* err = nullptr);
bool appendFile(const std::string& path, std::string_view bytes);

// ---- folders and files ----
/// Creates the folder and every missing parent (mode 0755, or the given mode for the leaf).
bool createDirs(const std::string& path, unsigned mode = 0755);
/// Creates one folder level; the parent must exist.
bool createDir(const std::string& path, unsigned mode = 0755);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
/// Copies bytes and permission bits; refuses to overwrite unless overwrite is set.
bool copyFile(const std::string& from, const std::string& to, bool overwrite);
bool makeWritable(const std::string& path);

struct DirEntry {
    std::string name;
    bool isDir = false;
};
/// Entries of a folder, without "." and "..", sorted by name. Empty when unreadable.
std::vector<DirEntry> listDir(const std::string& path);

/// Removes a folder tree (used by tests and temporary folders).
bool removeTree(const std::string& path);

/// A fresh private folder under the temporary folder (mode 0700); empty on failure.
std::string makeTempDir(std::string_view prefix);

} // namespace plat
