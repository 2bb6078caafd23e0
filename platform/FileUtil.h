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

/// A BASIC source by its name: the kinds of source the editor and the compiler work on (".bas",
/// ".inc", ".tdp", ".str", ".fnt", ".ltd"), in any letter case.
bool isBasicSourceName(std::string_view path);
/// Whether path lies in folder or a folder below it, judged on the real paths (links resolved),
/// so that a link inside the folder that leads out of it does not count. A path that does not
/// exist is judged by its existing folder.
bool isInsideFolderTree(const std::string& path, const std::string& folder);
/// Whether files derived from file (results copies, stale results, page information) may be
/// written, copied or removed beside it for the program whose source (or results file) is
/// programFile: only when file is a BASIC source in the program's own folder tree. Everything
/// else an INCLUDE may name (another user's files, settings files, the derived files
/// themselves) is left alone.
bool mayDeriveFilesBeside(const std::string& file, const std::string& programFile);

/// Returns the path with each component that does not exist as spelt replaced by the entry of
/// its folder that matches it case-insensitively (the first such entry in name order). A path
/// that cannot be resolved comes back unchanged.
std::string ResolvePathCase(const std::string& path);

// ---- reading and writing ----
/// The most a reader takes from one file. Beyond it the read fails with a message, so a huge
/// or endless file never takes the memory of the machine.
inline constexpr size_t kSourceReadLimit = size_t(64) << 20;   ///< sources and include files
inline constexpr size_t kDatabaseReadLimit = size_t(16) << 20; ///< keyword databases, devices
inline constexpr size_t kSettingsReadLimit = size_t(4) << 20;  ///< settings and profile files
/// A whole merged program (the front end's intermediate files): many sources and includes.
inline constexpr size_t kProgramReadLimit = size_t(1) << 30;

/// The whole file, when it is a regular file (or a link to one) of at most limit bytes.
/// Anything else (a folder, a FIFO, a device, a file over the limit, one that cannot be opened)
/// gives nullopt and a reason in why, for the person: "... is not a regular file", "... is
/// larger than 64 MB", or the system's own reason. Opening never waits (a FIFO with no writer
/// does not hang the reader).
[[nodiscard]] std::optional<std::string>
readFile(const std::string& path, size_t limit = kSourceReadLimit, std::string* why = nullptr);
/// "64 MB": a read limit as messages name it.
std::string readLimitText(size_t limit);

/// Replaces the file with the given bytes through a temporary file in the same folder and a
/// rename, keeping the old file's permission bits (0666 minus the umask for a new file). A
/// symbolic link is followed: its final target is replaced and the link stays a link.
/// On failure the old file is untouched, the temporary file removed and err filled.
[[nodiscard]] bool writeFileAtomic(const std::string& path, std::string_view bytes,
                                   std::string* err = nullptr);
/// Like writeFileAtomic, but the name itself is replaced: a symbolic link that lies there is
/// replaced by the new file instead of being written through. For outputs derived from a
/// source, which must never land outside the folder they are written into.
[[nodiscard]] bool replaceFileAtomic(const std::string& path, std::string_view bytes,
                                     std::string* err = nullptr);
/// Plain in-place write, for scratch files that the programs own. A symbolic link at the name
/// is refused, not followed.
[[nodiscard]] bool writeFile(const std::string& path, std::string_view bytes,
                             std::string* err = nullptr);
/// Appends to a file (created when missing); a symbolic link at the name is refused.
bool appendFile(const std::string& path, std::string_view bytes);

/// A private scratch folder (mode 0700) inside a given folder, removed with everything in it
/// when the object goes. Programs whose outputs must not follow links planted beside the
/// source write there and move the results into place with moveInto.
class ScratchFolder {
public:
    /// Creates the folder inside parent; valid() tells whether that worked (err says why not).
    explicit ScratchFolder(const std::string& parent, std::string* err = nullptr);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    /// path() + "/" + name
    std::string file(std::string_view name) const;
    /// Renames the scratch file name over target (a link at target is replaced, never
    /// followed). False when the scratch file is missing or the rename fails.
    bool moveInto(std::string_view name, const std::string& target) const;

private:
    std::string m_path;
    int m_lockFd = -1;
};

/// Removes temporary files and scratch folders that a writer of these programs left in the
/// folder when it was killed (a writer that is still at work keeps its own). Every atomic write
/// and scratch folder does this for its folder; exposed for tests.
void removeStaleTemporaries(const std::string& folder);

// ---- folders and files ----
/// Creates the folder and every missing parent (mode 0755, or the given mode for the leaf).
bool createDirs(const std::string& path, unsigned mode = 0755);
/// Creates one folder level; the parent must exist.
bool createDir(const std::string& path, unsigned mode = 0755);
bool removeFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
/// Copies bytes and permission bits; refuses to overwrite unless overwrite is set.
bool copyFile(const std::string& from, const std::string& to, bool overwrite);
/// Adds the owner's write permission to a regular file. A symbolic link is left alone (its
/// target may lie anywhere), as is anything that is not a regular file.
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
