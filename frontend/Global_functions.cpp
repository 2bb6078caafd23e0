#include "frontend/Global_functions.h"

#include "frontend/IncludeFiles.h"
#include "platform/FileUtil.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvplus {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int clampToInt(size_t n) {
    return n > size_t(INT_MAX) ? INT_MAX : int(n);
}

/// The first CR or LF at or after p, or end. Sixteen bytes are compared at a time where the
/// processor allows it: the merge looks for the end of every line of every file.
const char* findBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

/// Splits off the line at p: where it ends, and where the next one starts (after LF, CR LF or
/// a lone CR).
const char* lineAt(const char* p, const char* end, const char*& next) {
    const char* brk = findBreak(p, end);
    if (brk == end)
        next = end;
    else if (*brk == '\r' && brk + 1 < end && brk[1] == '\n')
        next = brk + 2;
    else
        next = brk + 1;
    return brk;
}

/// The LFs and CRs among the 64 bytes at p, one bit per byte.
void breakMasks64(const char* p, uint64_t& lf, uint64_t& cr) {
#if defined(__SSE2__)
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i crs = _mm_set1_epi8('\r');
    lf = cr = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)))) << (16 * i);
        cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))) << (16 * i);
    }
#else
    lf = cr = 0;
    for (int i = 0; i < 64; ++i) {
        lf |= uint64_t(p[i] == '\n') << i;
        cr |= uint64_t(p[i] == '\r') << i;
    }
#endif
}

/// Where lines end among the 64 bytes at b (a block of text that ends at end, followed by at
/// least 64 readable bytes): at each LF, and at each CR that no LF follows (a CR LF ends at its
/// LF). One bit per byte; nothing at or past end.
[[gnu::always_inline]] inline uint64_t lineEndMask(const char* b, const char* end) {
    uint64_t lf, cr;
    breakMasks64(b, lf, cr);
    const size_t avail = size_t(end - b);
    uint64_t lfNext = lf >> 1;
    if (avail > 64) {
        lfNext |= uint64_t(b[64] == '\n') << 63;
    } else if (avail < 64) {
        const uint64_t inside = (uint64_t(1) << avail) - 1;
        lf &= inside;
        cr &= inside;
        lfNext &= inside;
    }
    return lf | (cr & ~lfNext);
}

/// How many of the 16 bytes at p, from the first, are blanks or tabs.
unsigned leadingBlanks16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const unsigned others = ~unsigned(_mm_movemask_epi8(blank)) & 0xFFFFu;
    return others ? unsigned(__builtin_ctz(others)) : 16;
#else
    unsigned n = 0;
    while (n < 16 && (p[n] == ' ' || p[n] == '\t'))
        ++n;
    return n;
#endif
}

/// The word at q (at least 7 bytes before end) is INCLUDE in any letter case.
bool isIncludeKeyword(const char* q, const char* end) {
    static constexpr char word[] = "include";
    for (int i = 0; i < 7; ++i) {
        const char c = q[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || (c | 0x20) != word[i])
            return false;
    }
    return end - q == 7 || !IsWordChar(q[7]);
}

/// A quick test that the 7 bytes at q (with at least 8 readable) may spell INCLUDE in any
/// letter case: one comparison of a machine word. Only upper- and lower-case letters have the
/// bits that the letters of "include" have once 0x20 is set in every byte.
bool startsLikeInclude(const char* q) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, q, 8);
        uint64_t include;
        std::memcpy(&include, "include", 8); // the terminating zero is masked off below
        return ((word | 0x2020202020202020ull) & 0x00FFFFFFFFFFFFFFull) == include;
    }
    return (*q | 0x20) == 'i';
}

bool isControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

/// Writes n in decimal at out and returns the end; at most 20 bytes. Two digits are taken at a
/// time from a table, from the end backwards, after the length has been counted.
char* writeDecimal(char* out, uint64_t n) {
    static constexpr char pairs[] = "00010203040506070809"
                                    "10111213141516171819"
                                    "20212223242526272829"
                                    "30313233343536373839"
                                    "40414243444546474849"
                                    "50515253545556575859"
                                    "60616263646566676869"
                                    "70717273747576777879"
                                    "80818283848586878889"
                                    "90919293949596979899";
    unsigned length = 1;
    for (uint64_t v = n; v >= 10; v /= 10)
        ++length;
    char* const stop = out + length;
    char* d = stop;
    while (n >= 100) {
        const unsigned two = unsigned(n % 100) * 2;
        n /= 100;
        d -= 2;
        d[0] = pairs[two];
        d[1] = pairs[two + 1];
    }
    if (n >= 10) {
        d -= 2;
        d[0] = pairs[n * 2];
        d[1] = pairs[n * 2 + 1];
    } else {
        *--d = char('0' + n);
    }
    return stop;
}

/// The "[N,k]" prefix of a block's lines, counted up line by line. The bytes are kept in two
/// machine words and stored whole: built in memory and copied byte-wise, a prefix whose last
/// digit had just been changed in place was reloaded before that store had landed, which
/// stalled every line. Nine lines in ten change only the last digit, an add to one word; the
/// tenth carries into the digits before it, and only a line number that gains a digit is
/// written out anew.
class TLinePrefix {
public:
    /// Bytes stored for every prefix that fits the words.
    static constexpr size_t Room = 16;
    /// The most bytes any prefix stores: "[", a file number, ",", 20 digits and "]".
    static constexpr size_t WideRoom = 32;

    explicit TLinePrefix(int number) {
        m_head[0] = '[';
        char* e = writeDecimal(m_head + 1, uint64_t(number));
        *e++ = ',';
        m_headLength = size_t(e - m_head);
    }

    /// Writes the prefix of line index (which follows the previous one, or is 0) at w, which has
    /// room for at least WideRoom bytes; returns where the line's text goes.
    char* Write(char* w, size_t index) {
        if (index != m_nextTen) [[likely]] {
            m_lo += m_incLo;
            m_hi += m_incHi;
        } else if (!NextTen(index)) {
            return WriteWide(w, index);
        }
        std::memcpy(w, &m_lo, 8);
        std::memcpy(w + 8, &m_hi, 8);
        return w + m_length;
    }

private:
    /// Takes the prefix of line index, whose number ends in 0, from that of the line before
    /// (which ends in 9); false when it does not fit the words.
    bool NextTen(size_t index) {
        // The carry is made in the words themselves: bytes stored to memory and read back as a
        // word would wait for the stores to land.
        if (index != 0 && m_length != 0) {
            for (size_t p = m_length - 2;; --p) { // from the last digit, which is 9
                uint64_t& word = p < 8 ? m_lo : m_hi;
                const unsigned shift = unsigned(8 * (p % 8));
                const char c = char(word >> shift);
                if (c == '9') {
                    word -= uint64_t(9) << shift;
                } else if (c == ',') {
                    break; // every digit was 9: the number gains one
                } else {
                    word += uint64_t(1) << shift;
                    m_nextTen = index + 10;
                    return true;
                }
            }
        }
        return Rebuild(index); // the first line, or a line number one digit longer
    }

    /// Writes the prefix of line index anew; false when it does not fit the words.
    bool Rebuild(size_t index) {
        // The words hold the text's first byte lowest, so only little-endian processors count
        // up in them.
        if constexpr (std::endian::native != std::endian::little)
            return false;
        char text[48] = {};
        std::memcpy(text, m_head, sizeof m_head);
        char* e = writeDecimal(text + m_headLength, uint64_t(index));
        *e++ = ']';
        const size_t length = size_t(e - text);
        if (length > Room)
            return false;
        std::memcpy(&m_lo, text, 8);
        std::memcpy(&m_hi, text + 8, 8);
        m_length = length;
        // The last digit, which the next nine lines count up, is the byte before "]".
        const size_t last = length - 2;
        m_incLo = last < 8 ? uint64_t(1) << (8 * last) : 0;
        m_incHi = last < 8 ? 0 : uint64_t(1) << (8 * (last - 8));
        m_nextTen = index - index % 10 + 10;
        return true;
    }

    /// Prefixes too long for the two words (ten-digit line numbers) are written whole each time.
    char* WriteWide(char* w, size_t index) {
        std::memcpy(w, m_head, m_headLength);
        char* e = writeDecimal(w + m_headLength, uint64_t(index));
        *e++ = ']';
        m_length = 0; // the words no longer hold the previous line's prefix
        m_nextTen = index + 1;
        return e;
    }

    char m_head[8] = {};
    size_t m_headLength = 0;
    uint64_t m_lo = 0;
    uint64_t m_hi = 0;
    uint64_t m_incLo = 0;
    uint64_t m_incHi = 0;
    size_t m_length = 0;
    size_t m_nextTen = 0;
};

} // namespace

bool IsNumberChar(char c) {
    return isDigit(c) || c == '$' || c == '%';
}
bool IsLetter(char c) {
    return isAsciiLetter(c) || c == '_';
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsNumberChar(c);
}
bool IsAlnumChar(char c) {
    return isAsciiLetter(c) || isDigit(c);
}

char TLineScanner::SkipBlanks() {
    if (m_pos >= m_line.size())
        return '\0';
    while (m_pos + 1 < m_line.size() && isBlank(m_line[m_pos]))
        ++m_pos;
    char c = m_line[m_pos];
    return c == '\t' ? ' ' : c;
}

std::string_view TLineScanner::ReadWord() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    size_t start = m_pos;
    while (m_pos < m_line.size() && IsWordChar(m_line[m_pos]))
        ++m_pos;
    return m_line.substr(start, m_pos - start);
}

std::string_view TLineScanner::ReadAlnumWord() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    size_t start = m_pos;
    while (m_pos < m_line.size() && IsAlnumChar(m_line[m_pos]))
        ++m_pos;
    return m_line.substr(start, m_pos - start);
}

std::string_view TLineScanner::RestOfLine() {
    SkipBlanks();
    if (m_pos >= m_line.size())
        return {};
    std::string_view rest = m_line.substr(m_pos);
    m_pos = m_line.size();
    return rest;
}

std::string ReadWord(std::string_view line, size_t start) {
    TLineScanner s(line, start);
    return plat::toLowerAscii(s.ReadWord());
}

std::string ReadAlnumWord(std::string_view line, size_t start) {
    TLineScanner s(line, start);
    return plat::toLowerAscii(s.ReadAlnumWord());
}

TIncludeStatement ReadIncludeStatement(std::string_view text) {
    TIncludeStatement r;
    TLineScanner s(text);
    std::string_view word = s.ReadWord();
    if (word.size() != 7 || !plat::iequals(word, "INCLUDE"))
        return r;
    r.IsInclude = true;
    if (s.SkipBlanks() != '"')
        return r;
    r.Quoted = true;
    for (size_t i = s.Position() + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            break;
        r.Name += plat::asciiUpper(c);
        if (c == '\'')
            break;
    }
    return r;
}

bool TLineReader::Next(std::string_view& line) {
    const size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    const char* begin = m_text.data();
    const char* next = nullptr;
    const char* lineEnd = lineAt(begin + m_pos, begin + n, next);
    line = m_text.substr(m_pos, size_t(lineEnd - (begin + m_pos)));
    m_pos = size_t(next - begin);
    return true;
}

std::string_view TrimRightView(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(0, e);
}

TMergedText& TMergedText::operator=(TMergedText&& other) noexcept {
    if (this != &other) {
        m_data = std::move(other.m_data);
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_lines = other.m_lines;
        other.m_size = other.m_capacity = other.m_lines = 0;
    }
    return *this;
}

void TMergedText::Free::operator()(char* p) const {
    std::free(p);
}

void TMergedText::Grow(size_t n) {
    size_t capacity = std::max({m_capacity * 2, m_size + n, size_t(65536)});
    void* data = std::realloc(m_data.get(), capacity);
    if (!data)
        throw std::bad_alloc();
    (void)m_data.release();
    m_data.reset(static_cast<char*>(data));
    m_capacity = capacity;
}

void TMergedText::AddLine(std::string_view line) {
    char* w = Reserve(line.size() + 2);
    if (!line.empty())
        std::memcpy(w, line.data(), line.size());
    w += line.size();
    *w++ = '\r';
    *w++ = '\n';
    Commit(w, 1);
}

std::vector<std::string> TMergedText::Lines() const {
    std::vector<std::string> out;
    out.reserve(m_lines);
    TLineReader r(Text());
    std::string_view line;
    while (r.Next(line))
        out.emplace_back(line);
    return out;
}

// ---- the merge ----

TIncludeMerger::TIncludeMerger(TIncludeFiles& files, TProgressView* view)
    : m_files(files), m_view(view) {}

TMergedText TIncludeMerger::TakeMergedLines() {
    return std::move(m_merged);
}

std::string TIncludeMerger::TooLargeText() const {
    return " is larger than " + plat::readLimitText(m_files.ReadLimit) + "!";
}

bool TIncludeMerger::Fail(std::string text) {
    m_errorText = std::move(text);
    return false;
}

void TIncludeMerger::ShowScanning() {
    if (m_view)
        m_view->SetInfo(m_scanningText);
}

void TIncludeMerger::Progress() {
    if (++m_linesScanned % 20 == 0) {
        m_view->SetGaugePos(clampToInt(m_linesScanned));
        m_view->ProcessMessages();
    }
}

bool TIncludeMerger::MergeSource(const TMergeSettings& settings,
                                 std::vector<std::string>& fileTable, bool& cancelRequested) {
    m_settings = &settings;
    m_sourceFolder = plat::extractFileDir(settings.SourcePath);
    m_fileTable = &fileTable;
    m_cancel = &cancelRequested;
    m_merged.Clear();
    m_errorText.clear();
    m_fileCounter = 0;
    m_linesScanned = 0;
    m_linesRead = 0;
    m_open.clear();

    TReadBuffer& sourceBuffer = ReadBuffer(SourceSlot);
    if (!m_files.ReadInto(settings.SourcePath, sourceBuffer))
        return Fail(
            "\tSource file " + settings.SourcePath +
            (m_files.TooLarge(settings.SourcePath) ? TooLargeText() : " Cannot be opened!"));
    const std::string_view source = sourceBuffer.View();
    m_merged.Reserve(source.size() + source.size() / 4 + 256);
    m_scanningText = "Scanning " + plat::toLowerAscii(plat::extractFileName(settings.SourcePath));
    if (m_view) {
        m_linesRead = size_t(std::count(source.begin(), source.end(), '\n')) + 2;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
        ShowScanning();
    }
    m_fileCounter = 1;
    fileTable.push_back(";FILE F1 = " + settings.SourcePath);
    cancelRequested = false;

    // The project block goes first and is scanned first; its file number follows the source's.
    if (!settings.ProjectPath.empty()) {
        if (auto project = m_files.Find(settings.ProjectPath)) {
            if (!InsertProjectFile(*project))
                return false;
        }
    }
    m_open.push_back(OpenKey(settings.SourcePath));
    bool ok = AddBlock(1, settings.SourcePath, sourceBuffer, true, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertProjectFile(const std::string& path) {
    TReadBuffer& buffer = ReadBuffer(ProjectSlot);
    if (!m_files.ReadInto(path, buffer) || buffer.View().empty())
        return true; // a project file that cannot be read is left out
    const std::string_view content = buffer.View();
    int number = ++m_fileCounter;
    m_fileTable->push_back(";FILE F" + std::to_string(number) + " = " + path);
    if (m_view) {
        m_linesRead += size_t(std::count(content.begin(), content.end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.assign(1, OpenKey(path));
    bool ok = AddBlock(number, path, buffer, false, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertFile(const std::string& path, int depth) {
    if (path.find_first_of("\r\n") != std::string::npos) {
        std::string shown = path;
        std::replace(shown.begin(), shown.end(), '\r', '?');
        std::replace(shown.begin(), shown.end(), '\n', '?');
        return Fail("\tInclude file " + shown + " Cannot be used: its name holds a line break!");
    }
    TReadBuffer& buffer = ReadBuffer(size_t(depth));
    if (!m_files.ReadInto(path, buffer))
        return Fail("\tInclude file " + path +
                    (m_files.TooLarge(path) ? TooLargeText() : " Cannot be opened!"));
    const std::string_view content = buffer.View();
    if (content.empty())
        return true; // no lines: no block, no number
    std::string key = OpenKey(path);
    if (std::find(m_open.begin(), m_open.end(), key) != m_open.end())
        return Fail("\tInclude file " + path +
                    " includes itself, directly or through other include files!");
    if (depth > MaxDepth)
        return Fail("\tInclude file " + path + " is nested too deeply: more than " +
                    std::to_string(MaxDepth) + " levels of INCLUDE!");
    if (m_fileCounter >= MaxFiles)
        return Fail("\tInclude file " + path + " Cannot be merged: more than " +
                    std::to_string(MaxFiles) + " files in one program!");
    int number = ++m_fileCounter;
    m_fileTable->push_back(";FILE F" + std::to_string(number) + " = " + path);
    if (m_view) {
        m_linesRead += size_t(std::count(content.begin(), content.end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.push_back(std::move(key));
    bool ok = AddBlock(number, path, buffer, false, depth);
    m_open.pop_back();
    return ok;
}

std::string TIncludeMerger::OpenKey(const std::string& path) const {
    // Found paths are usually absolute and plain already; others are made so for comparison.
    if (plat::isAbsolutePath(path) && path.find("/.") == std::string::npos &&
        path.find("//") == std::string::npos)
        return path;
    return plat::absolutePath(path);
}

void TIncludeMerger::AddMarker(int number, size_t index, char kind, const std::string& path) {
    static constexpr std::string_view tag = "]_PP_FRF ";
    char* const start = m_merged.Reserve(2 * 24 + tag.size() + 4 + path.size());
    char* w = start;
    *w++ = '[';
    w = writeDecimal(w, uint64_t(number));
    *w++ = ',';
    w = writeDecimal(w, uint64_t(index));
    std::memcpy(w, tag.data(), tag.size());
    w += tag.size();
    *w++ = kind;
    *w++ = ' ';
    w = writeDecimal(w, uint64_t(number));
    *w++ = ',';
    if (!path.empty())
        std::memcpy(w, path.data(), path.size());
    w += path.size();
    *w++ = '\r';
    *w++ = '\n';
    m_merged.Commit(w, 1);
}

TReadBuffer& TIncludeMerger::ReadBuffer(size_t slot) {
    if (m_readBuffers.size() <= slot)
        m_readBuffers.resize(slot + 1);
    if (!m_readBuffers[slot])
        m_readBuffers[slot] = std::make_unique<TReadBuffer>();
    return *m_readBuffers[slot];
}

bool TIncludeMerger::AddBlock(int number, const std::string& path, const TReadBuffer& content,
                              bool isSource, int depth) {
    AddMarker(number, 0, 'S', path);
    size_t lines = 0;
    const bool ok = m_view ? AddLines<true>(number, content, depth, lines)
                           : AddLines<false>(number, content, depth, lines);
    if (!ok)
        return false;
    AddMarker(number, isSource ? 0 : lines, 'E', path);
    return true;
}

template <bool WithView>
bool TIncludeMerger::AddLines(int number, const TReadBuffer& content, int depth,
                              size_t& lineCount) {
    // Lines of up to ShortLine bytes are copied with one fixed-size copy, which takes no call
    // and no branch on the length; what lies past the line's end is written over or left
    // outside the text. The buffer's slack makes the bytes past the last line readable.
    constexpr size_t ShortLine = 64;
    static_assert(TReadBuffer::Slack >= ShortLine);
    // The most any line writes besides its text beyond ShortLine.
    constexpr size_t Room = TLinePrefix::WideRoom + ShortLine + 2;

    const std::string_view text = content.View();
    const char* const end = text.data() + text.size();
    TLinePrefix prefix(number);
    // The write position is kept here and handed back to m_merged before anything else appends
    // to it: writes through a char pointer would otherwise make the compiler reload the buffer's
    // fields on every line. Up to safe, a line of up to ShortLine bytes has room.
    char* w = m_merged.Reserve(Room);
    char* safe = m_merged.Limit() - Room;
    size_t index = 0;
    size_t committed = 0; // lines handed to m_merged
    auto commit = [&] {
        m_merged.Commit(w, index - committed);
        committed = index;
    };
    auto makeRoom = [&](size_t n) {
        commit();
        w = m_merged.Reserve(n);
        safe = m_merged.Limit() - Room;
    };

    if (*m_cancel)
        return Fail("\tCompilation Cancelled");
    const char* lineStart = text.data();
    const char* block = lineStart;
    uint64_t ends = block < end ? lineEndMask(block, end) : 0;
    for (;;) {
        const char* brk; // where the line ends, at its LF or CR
        if (ends != 0) [[likely]] {
            brk = block + std::countr_zero(ends);
            ends &= ends - 1;
        } else if (size_t(end - block) > 64) {
            block += 64;
            ends = lineEndMask(block, end);
            continue;
        } else if (lineStart < end) {
            brk = end; // the last line, when no line end follows it
        } else {
            break;
        }

        const char* lineEnd = brk;
        while (lineEnd > lineStart && isControlOrBlank(lineEnd[-1]))
            --lineEnd;
        const size_t length = size_t(lineEnd - lineStart);
        if (w > safe) [[unlikely]]
            makeRoom(Room);
        if (length > ShortLine) [[unlikely]] {
            if (size_t(safe - w) < length)
                makeRoom(Room + length);
            w = prefix.Write(w, index);
            std::memcpy(w, lineStart, length);
        } else {
            w = prefix.Write(w, index);
            std::memcpy(w, lineStart, ShortLine);
        }
        w += length;
        std::memcpy(w, "\r\n", 2);
        w += 2;
        ++index;

        // Only a line whose first word is INCLUDE, in any letter case, is looked at further. An
        // inserted block follows its INCLUDE line directly, so this file's scan resumes after
        // it.
        const unsigned blanks = leadingBlanks16(lineStart);
        const char* q = lineStart + blanks;
        if (startsLikeInclude(q) | (blanks == 16)) [[unlikely]] {
            while (q < lineEnd && isBlank(*q))
                ++q;
            if (lineEnd - q >= 7 && startsLikeInclude(q) && isIncludeKeyword(q, lineEnd)) {
                commit();
                const bool ok = ScanInclude(std::string_view(lineStart, length), depth);
                w = m_merged.Reserve(Room);
                safe = m_merged.Limit() - Room;
                if (!ok)
                    return false;
            }
        }
        if constexpr (WithView) {
            Progress();
            // A cancel request can only come while the view runs; it is taken before the next
            // line, and so not after the extra last line below.
            if (*m_cancel) [[unlikely]] {
                commit();
                return Fail("\tCompilation Cancelled");
            }
        }
        lineStart = brk + 1;
    }

    // Every file gets one extra empty line after its last one.
    if (w > safe) [[unlikely]]
        makeRoom(Room);
    w = prefix.Write(w, index);
    std::memcpy(w, "\r\n", 2);
    w += 2;
    ++index;
    if constexpr (WithView)
        Progress();
    commit();
    lineCount = index;
    return true;
}

bool TIncludeMerger::ScanInclude(std::string_view text, int depth) {
    TIncludeStatement st = ReadIncludeStatement(text);
    if (!st.IsInclude)
        return true;
    if (!st.Quoted)
        return Fail("\tQuotes missing in INCLUDE directive!");
    std::string found = FindInclude(st.Name);
    if (found.empty())
        return true; // not found anywhere: the INCLUDE line stays, the compiler reports it
    if (m_view)
        m_view->SetInfo(plat::toLowerAscii(plat::extractFileName(found)));
    if (!InsertFile(found, depth + 1))
        return false;
    ShowScanning();
    return true;
}

std::string TIncludeMerger::FindInclude(const std::string& name) const {
    std::string n = name;
    // Sources written on other systems name sub-folders with backslashes.
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty())
        return {};
    const TMergeSettings& s = *m_settings;
    // Tried in order; the first that exists is taken, so later ones are not even built.
    std::optional<std::string> found;
    auto tryPath = [&](std::string candidate) {
        found = m_files.Find(candidate);
        return found.has_value();
    };
    if (!plat::isAbsolutePath(n) && (tryPath(plat::joinPath(m_sourceFolder, n)) ||
                                     tryPath(plat::joinPath(s.ProgramFolder, n)) ||
                                     tryPath(plat::joinPath(s.IncludesFolder, n)) ||
                                     tryPath(plat::joinPath(s.IncludesFolder, "sources/" + n)) ||
                                     tryPath(plat::joinPath(s.IncludesFolder, "defs/" + n))))
        return *found;
    return tryPath(n) ? *found : std::string();
}

} // namespace tvplus
