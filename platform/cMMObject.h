#pragma once
// A named shared memory block of fixed size, read and written through a cursor, with a
// companion named lock. Outside programs open the same blocks, so the value encoding is a wire
// format: integers are 4 bytes little-endian signed, bytes are single bytes, strings are 8-bit
// characters followed by one 0 byte, packed without alignment.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {
class NamedLock;
}

class TMMObject {
public:
    explicit TMMObject(std::string blockName);
    virtual ~TMMObject();
    TMMObject(const TMMObject&) = delete;
    TMMObject& operator=(const TMMObject&) = delete;

    /// Creates the block of the given size, or opens it when it exists already (a block whose
    /// last holder has gone starts zero-filled). Does nothing when the block is open. When the
    /// block cannot be created or mapped it stays closed and no lock is created.
    void CreateBlock(int32_t size);
    /// Closes the block; the last holder to close it removes the shared memory object.
    void CloseBlock();
    bool IsOpen() const { return m_fd >= 0; }

    /// Waits at most 500 ms for the companion lock; callers go ahead either way.
    bool Lock();
    void Unlock();

    void ResetCursor() { Cursor = 0; }

    /// Reads at the cursor and advances it. A string ends at its 0 byte or at the block's end.
    /// On a closed block, and on one that another process has cut short: "" or 0, and the
    /// cursor stays.
    std::string ReadString();
    int32_t ReadInteger();
    uint8_t ReadByte();

    /// Writes at the cursor and advances it. Nothing is ever written past the block's end: an
    /// integer or byte that does not fit is not written, a string is cut so that it and its
    /// 0 byte fit. On a closed block, or one cut short, they do nothing.
    void WriteString(std::string_view text);
    void WriteInteger(int32_t value);
    void WriteByte(uint8_t value);

    int32_t Cursor = 0;
    int32_t Size = 0;
    const std::string& BlockName() const { return m_blockName; }
    /// A copy of the whole block's bytes (empty while closed, or cut short by another process),
    /// for readers that decode a block at once.
    std::string Contents() const;
    /// The name of the shared memory object ("/..."), for tests.
    const std::string& ObjectName() const { return m_shmName; }

private:
    /// The bytes [offset, offset + n) of the block, when they lie inside it and the object has
    /// not been cut short by another process.
    bool readAt(int32_t offset, void* into, size_t n) const;
    bool writeAt(int32_t offset, const void* from, size_t n);
    bool intact() const;

    std::string m_blockName;
    std::string m_shmName;
    // The object is read and written through its descriptor, not a mapping: a process of the
    // same user may cut the object short at any time, and a mapped read past its new end would
    // end this process with SIGBUS.
    int m_fd = -1;
    std::unique_ptr<plat::NamedLock> m_mutex;  // companion lock: BlockName + "Mutex"
    std::unique_ptr<plat::NamedLock> m_holder; // shared while this object holds the block
};
