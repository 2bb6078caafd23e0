#pragma once
// Whole-file reads into a buffer that is kept from one read to the next: a reader of many files
// (the front end's include merge) allocates only while the buffer grows.

#include "platform/FileUtil.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

/// Bytes a whole file is read into. The room is kept from one read to the next and is not
/// cleared before it is filled. Slack zero bytes always follow the text, so a scanner may read
/// a fixed number of bytes at any position of the text without looking at where it ends.
class ReadBuffer {
public:
    static constexpr size_t Slack = 64;

    std::string_view View() const { return {m_data ? m_data.get() : Zeros, m_size}; }
    /// Room for at least n bytes; what was held may be lost.
    char* Reserve(size_t n);
    /// Room for at least n bytes after the first keep, which are kept.
    char* Grow(size_t keep, size_t n);
    /// Takes the first n bytes of the room as the text (n no more than the room asked for).
    void SetSize(size_t n);

private:
    static constexpr char Zeros[Slack] = {};
    std::unique_ptr<char[]> m_data;
    size_t m_capacity = 0; ///< room for text, not counting the slack
    size_t m_size = 0;
};

/// The whole file into buffer, when it is a regular file of at most limit bytes; false when it
/// cannot be opened or read, is not a regular file or is larger (buffer then holds nothing
/// useful; why, when given, says which, as readFile does). A file that grows while it is read
/// is read on to its end or to the limit.
[[nodiscard]] bool readFileInto(const std::string& path, ReadBuffer& buffer,
                                size_t limit = kSourceReadLimit, std::string* why = nullptr);

} // namespace plat
