#include "cMMObject.h"

#include "Folders.h"
#include "NamedLock.h"

#include <cstdio>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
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

TMMObject::~TMMObject() { CloseBlock(); }

void TMMObject::CreateBlock(int32_t size) {
    if (m_view || size <= 0)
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
    bool ok = fstat(fd, &st) == 0 && st.st_uid == getuid();
    if (ok && (alone || st.st_size < size))
        ok = ftruncate(fd, 0) == 0 && ftruncate(fd, size) == 0;
    void* view = ok ? mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                           fd, 0)
                    : MAP_FAILED;
    close(fd);
    if (view == MAP_FAILED)
        return;
    // Keep a shared hold for as long as the block is open.
    if (alone)
        holder->unlock();
    holder->lock(2000, false);
    m_holder = std::move(holder);
    m_view = static_cast<uint8_t*>(view);
    Size = size;
    Cursor = 0;
    m_mutex = std::make_unique<plat::NamedLock>(m_blockName + "Mutex");
}

void TMMObject::CloseBlock() {
    if (m_view) {
        munmap(m_view, static_cast<size_t>(Size));
        m_view = nullptr;
        Size = 0;
        Cursor = 0;
        m_holder.reset();
    }
    m_mutex.reset();
}

bool TMMObject::Lock() { return m_mutex && m_mutex->lock(500); }

void TMMObject::Unlock() {
    if (m_mutex)
        m_mutex->unlock();
}

std::string TMMObject::ReadString() {
    if (!m_view || Cursor < 0 || Cursor >= Size)
        return {};
    const char* start = reinterpret_cast<const char*>(m_view + Cursor);
    size_t room = static_cast<size_t>(Size - Cursor);
    size_t len = strnlen(start, room);
    std::string s(start, len);
    Cursor += static_cast<int32_t>(len < room ? len + 1 : len);
    return s;
}

int32_t TMMObject::ReadInteger() {
    if (!m_view || Cursor < 0 || Cursor + 4 > Size)
        return 0;
    uint32_t v = uint32_t(m_view[Cursor]) | uint32_t(m_view[Cursor + 1]) << 8 |
                 uint32_t(m_view[Cursor + 2]) << 16 | uint32_t(m_view[Cursor + 3]) << 24;
    Cursor += 4;
    return static_cast<int32_t>(v);
}

uint8_t TMMObject::ReadByte() {
    if (!m_view || Cursor < 0 || Cursor >= Size)
        return 0;
    return m_view[Cursor++];
}

void TMMObject::WriteString(std::string_view text) {
    if (!m_view || Cursor < 0 || Cursor >= Size)
        return;
    size_t room = static_cast<size_t>(Size - Cursor) - 1; // keep space for the 0 byte
    size_t len = std::min(text.size(), room);
    std::memcpy(m_view + Cursor, text.data(), len);
    m_view[Cursor + len] = 0;
    Cursor += static_cast<int32_t>(len + 1);
}

void TMMObject::WriteInteger(int32_t value) {
    if (!m_view || Cursor < 0 || Cursor + 4 > Size)
        return;
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        m_view[Cursor + i] = static_cast<uint8_t>(v >> (8 * i));
    Cursor += 4;
}

void TMMObject::WriteByte(uint8_t value) {
    if (!m_view || Cursor < 0 || Cursor >= Size)
        return;
    m_view[Cursor++] = value;
}
