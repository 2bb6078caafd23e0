#include "platform/cMMObject.h"

#include "platform/Folders.h"
#include "platform/NamedLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h> // shm_open, shm_unlink
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// FNV-1a of the runtime folder's path, as 8 hexadecimal digits.
std::string runtimeTag() {
    uint32_t h = 2166136261u;
    for (char c : plat::runtimeFolder()) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    char buf[9];
    snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

} // namespace

TMMObject::TMMObject(std::string blockName) : m_blockName(std::move(blockName)) {}

TMMObject::~TMMObject() {
    CloseBlock();
}

void TMMObject::CreateBlock(int32_t size) {
    if (m_fd >= 0 || size <= 0)
        return;
    // Shared memory names are system-wide, so the name also carries the user and a tag of the
    // runtime folder: objects of one world (its locks, endpoints and blocks) stay together.
    m_shmName = "/" + plat::encodeObjectName(m_blockName) + "." + std::to_string(getuid()) + "." +
                runtimeTag();
    // Opening is serialised so that "am I the only holder?" has one answer at a time.
    plat::NamedLock creating(m_blockName + ".create");
    creating.lock(2000);
    auto holder = std::make_unique<plat::NamedLock>(m_blockName + ".holders");
    const bool alone = holder->tryLock(true);
    int fd = shm_open(m_shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && st.st_uid == getuid() && S_ISREG(st.st_mode);
    if (ok && (alone || st.st_size < size))
        ok = ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0;
    // The object must be whole before it is used.
    ok = ok && fstat(fd, &st) == 0 && st.st_size >= size;
    if (!ok) {
        close(fd);
        return;
    }
    // Keep a shared hold for as long as the block is open.
    if (alone)
        holder->unlock();
    holder->lock(2000, false);
    m_holder = std::move(holder);
    m_fd = fd;
    Size = size;
    Cursor = 0;
    m_mutex = std::make_unique<plat::NamedLock>(m_blockName + "Mutex");
}

void TMMObject::CloseBlock() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
        Size = 0;
        Cursor = 0;
        // The last holder removes the object, as the system removes a block whose last handle
        // is closed. Under the opening lock, so that no other process opens it meanwhile.
        plat::NamedLock creating(m_blockName + ".create");
        creating.lock(2000);
        if (m_holder) {
            m_holder->unlock();
            if (m_holder->tryLock(true))
                shm_unlink(m_shmName.c_str());
        }
        m_holder.reset();
    }
    m_mutex.reset();
}

bool TMMObject::Lock() {
    return m_mutex && m_mutex->lock(500);
}

void TMMObject::Unlock() {
    if (m_mutex)
        m_mutex->unlock();
}

bool TMMObject::intact() const {
    struct stat st {};
    return m_fd >= 0 && fstat(m_fd, &st) == 0 && st.st_size >= Size;
}

bool TMMObject::readAt(int32_t offset, void* into, size_t n) const {
    if (m_fd < 0 || offset < 0 || int64_t(offset) + int64_t(n) > Size || !intact())
        return false;
    size_t got = 0;
    while (got < n) {
        ssize_t r =
            pread(m_fd, static_cast<char*>(into) + got, n - got, off_t(offset) + off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false; // cut short while it was read
        got += size_t(r);
    }
    return true;
}

bool TMMObject::writeAt(int32_t offset, const void* from, size_t n) {
    if (m_fd < 0 || offset < 0 || int64_t(offset) + int64_t(n) > Size || !intact())
        return false;
    size_t put = 0;
    while (put < n) {
        ssize_t r =
            pwrite(m_fd, static_cast<const char*>(from) + put, n - put, off_t(offset) + off_t(put));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        put += size_t(r);
    }
    return true;
}

std::string TMMObject::Contents() const {
    std::string out(size_t(std::max(Size, 0)), '\0');
    if (!readAt(0, out.data(), out.size()))
        out.clear();
    return out;
}

std::string TMMObject::ReadString() {
    if (m_fd < 0 || Cursor < 0 || Cursor >= Size)
        return {};
    std::string room(size_t(Size - Cursor), '\0');
    if (!readAt(Cursor, room.data(), room.size()))
        return {};
    size_t len = strnlen(room.data(), room.size());
    room.resize(len);
    Cursor += static_cast<int32_t>(len < size_t(Size - Cursor) ? len + 1 : len);
    return room;
}

int32_t TMMObject::ReadInteger() {
    uint8_t b[4];
    if (!readAt(Cursor, b, 4))
        return 0;
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    Cursor += 4;
    return static_cast<int32_t>(v);
}

uint8_t TMMObject::ReadByte() {
    uint8_t b = 0;
    if (!readAt(Cursor, &b, 1))
        return 0;
    ++Cursor;
    return b;
}

void TMMObject::WriteString(std::string_view text) {
    if (m_fd < 0 || Cursor < 0 || Cursor >= Size)
        return;
    size_t room = static_cast<size_t>(Size - Cursor) - 1; // keep space for the 0 byte
    std::string bytes(text.substr(0, std::min(text.size(), room)));
    bytes.push_back('\0');
    if (writeAt(Cursor, bytes.data(), bytes.size()))
        Cursor += static_cast<int32_t>(bytes.size());
}

void TMMObject::WriteInteger(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    if (writeAt(Cursor, b, 4))
        Cursor += 4;
}

void TMMObject::WriteByte(uint8_t value) {
    if (writeAt(Cursor, &value, 1))
        ++Cursor;
}
