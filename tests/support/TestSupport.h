#pragma once
// Helpers for tests: private temporary folders, fixture paths, the build's program folder.

#include <string>
#include <string_view>

namespace testing_support {

/// A fresh folder under the test's private temporary folder, removed when it goes out of scope.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "t");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    /// path() + "/" + name
    std::string file(std::string_view name) const;
    /// Writes a file below the folder (creating sub-folders) and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::string m_path;
};

/// The folder where the build puts every program (TorvexIDE, tvplus, app, ...).
std::string binDir();
/// tests/data inside the source tree.
std::string testDataDir();
std::string sourceDir();
/// Reads a whole file; "" when missing.
std::string slurp(const std::string& path);
/// A name unique to this test process, for shared memory, locks and sockets.
std::string uniqueName(std::string_view base);

} // namespace testing_support
