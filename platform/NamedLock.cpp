#include "platform/NamedLock.h"

#include "platform/Folders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace plat {

std::string encodeObjectName(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string r;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            r += ch;
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    return r;
}

NamedLock::NamedLock(std::string_view name) {
    std::string folder = runtimeFolder();
    if (folder.empty())
        return;
    m_path = folder + "/" + encodeObjectName(name) + ".lock";
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

NamedLock::~NamedLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool NamedLock::tryLock(bool exclusive) {
    if (m_fd < 0)
        return false;
    int r;
    do {
        r = ::flock(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    m_locked = r == 0;
    return m_locked;
}

bool NamedLock::lock(int timeoutMs, bool exclusive) {
    if (m_fd < 0)
        return false;
    if (timeoutMs < 0) {
        int r;
        do {
            r = ::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH);
        } while (r != 0 && errno == EINTR);
        m_locked = r == 0;
        return m_locked;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (tryLock(exclusive))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void NamedLock::unlock() {
    if (m_fd >= 0 && m_locked)
        ::flock(m_fd, LOCK_UN);
    m_locked = false;
}

} // namespace plat
