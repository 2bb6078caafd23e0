#pragma once
// Named locks between processes of one user: an flock on a file in the private runtime folder.
// The kernel drops a lock when its holder dies, so a crash never blocks the next holder.

#include <string>
#include <string_view>

namespace plat {

/// Turns any object name into a safe file-name part: letters, digits, "-", "_" and "." are
/// kept, every other byte becomes "%XX", so different names never share a file.
std::string encodeObjectName(std::string_view name);

class NamedLock {
public:
    /// Opens (creating when needed) the lock file of the name; no lock is taken yet.
    explicit NamedLock(std::string_view name);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    bool isValid() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }

    /// Takes the lock without waiting.
    bool tryLock(bool exclusive = true);
    /// Waits at most timeoutMs (negative: without limit) for the lock.
    bool lock(int timeoutMs, bool exclusive = true);
    void unlock();
    bool isLocked() const { return m_locked; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace plat
