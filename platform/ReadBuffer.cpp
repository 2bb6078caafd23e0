#include "platform/ReadBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

char* ReadBuffer::Reserve(size_t n) {
    m_size = 0;
    return Grow(0, n);
}

char* ReadBuffer::Grow(size_t keep, size_t n) {
    if (n > m_capacity || !m_data) {
        const size_t capacity = std::max(n, m_capacity + m_capacity / 2);
        std::unique_ptr<char[]> data(new char[capacity + Slack]);
        if (keep)
            std::memcpy(data.get(), m_data.get(), keep);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    return m_data.get();
}

void ReadBuffer::SetSize(size_t n) {
    m_size = std::min(n, m_capacity);
    if (m_data)
        std::memset(m_data.get() + m_size, 0, Slack);
}

bool readFileInto(const std::string& path, ReadBuffer& buffer, size_t limit, std::string* why) {
    auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail(path + " is not a regular file");
    }
    if (uint64_t(std::max<off_t>(st.st_size, 0)) > limit) {
        close(fd);
        return fail(path + " is larger than " + readLimitText(limit));
    }
    // One byte more than the size is asked for: a read that stops at the size has then seen
    // the end of a file that did not grow, without another read that finds nothing. Files that
    // report no size (those the kernel makes up as they are read) are read until a read is empty.
    const size_t reported = size_t(std::max<off_t>(st.st_size, 0));
    size_t capacity = reported + 1;
    char* data = buffer.Reserve(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (size > limit) {
                close(fd);
                return fail(path + " is larger than " + readLimitText(limit));
            }
            // Never more room than the limit and one byte, which tells that it was passed.
            capacity = std::min(capacity * 2, limit + 1);
            data = buffer.Grow(size, capacity);
        }
        const size_t asked = capacity - size;
        const ssize_t n = read(fd, data + size, asked);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            close(fd);
            return fail(path + ": " + std::strerror(e));
        }
        if (n == 0)
            break;
        size += size_t(n);
        if (size_t(n) < asked && size == reported)
            break;
    }
    close(fd);
    if (size > limit)
        return fail(path + " is larger than " + readLimitText(limit));
    buffer.SetSize(size);
    return true;
}

} // namespace plat
