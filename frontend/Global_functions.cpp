#include "Global_functions.h"

#include "FileUtil.h"
#include "IncludeFiles.h"
#include "TextUtil.h"

#include <algorithm>
#include <charconv>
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

/// Finds the line breaks of one file in order, keeping bit masks of the CRs and LFs of a 64-byte
/// block, so that most lines cost a few bit operations instead of a search of their own.
class TBreakScanner {
public:
    TBreakScanner(const char* begin, const char* end) : m_end(end) { Load(begin); }

    /// Splits off the line at p (p < end): where it ends and where the next one starts.
    const char* Line(const char* p, const char*& next) {
        for (;;) {
            if (p >= m_blockEnd) {
                if (m_blockEnd >= m_end) {
                    next = m_end;
                    return m_end;
                }
                Load(p);
            }
            const unsigned from = unsigned(p - m_block);
            const uint64_t pending = (m_lf | m_cr) & (~uint64_t(0) << from);
            if (!pending) {
                p = m_blockEnd;
                continue;
            }
            const unsigned at = unsigned(__builtin_ctzll(pending));
            const char* brk = m_block + at;
            if (!(m_cr >> at & 1))
                next = brk + 1; // LF
            else if (at + 1 < 64 ? (m_lf >> (at + 1) & 1) : (brk + 1 < m_end && brk[1] == '\n'))
                next = brk + 2; // CR LF
            else
                next = brk + 1; // a lone CR
            return brk;
        }
    }

private:
    void Load(const char* at) {
        m_block = at;
        const size_t left = size_t(m_end - at);
        m_blockEnd = left >= 64 ? at + 64 : m_end;
        uint64_t lf = 0, cr = 0;
#if defined(__SSE2__)
        if (left >= 64) {
            const __m128i lfs = _mm_set1_epi8('\n');
            const __m128i crs = _mm_set1_epi8('\r');
            for (int i = 0; i < 4; ++i) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
                lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)))) << (16 * i);
                cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))) << (16 * i);
            }
            m_lf = lf;
            m_cr = cr;
            return;
        }
#endif
        for (size_t i = 0; i < size_t(m_blockEnd - at); ++i) {
            lf |= uint64_t(at[i] == '\n') << i;
            cr |= uint64_t(at[i] == '\r') << i;
        }
        m_lf = lf;
        m_cr = cr;
    }

    const char* m_end;
    const char* m_block = nullptr;
    const char* m_blockEnd = nullptr;
    uint64_t m_lf = 0;
    uint64_t m_cr = 0;
};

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

bool isControlOrBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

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
    m_fileTable = &fileTable;
    m_cancel = &cancelRequested;
    m_merged.Clear();
    m_errorText.clear();
    m_fileCounter = 0;
    m_linesScanned = 0;
    m_linesRead = 0;
    m_open.clear();

    auto source = m_files.Read(settings.SourcePath);
    if (!source)
        return Fail("\tSource file " + settings.SourcePath + " Cannot be opened!");
    m_merged.Reserve(source->size() + source->size() / 4 + 256);
    m_scanningText = "Scanning " + plat::toLowerAscii(plat::extractFileName(settings.SourcePath));
    if (m_view) {
        m_linesRead = size_t(std::count(source->begin(), source->end(), '\n')) + 2;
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
    bool ok = AddBlock(1, settings.SourcePath, *source, true, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertProjectFile(const std::string& path) {
    auto content = m_files.Read(path);
    if (!content || content->empty())
        return true; // a project file that cannot be read is left out
    int number = ++m_fileCounter;
    m_fileTable->push_back(";FILE F" + std::to_string(number) + " = " + path);
    if (m_view) {
        m_linesRead += size_t(std::count(content->begin(), content->end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.assign(1, OpenKey(path));
    bool ok = AddBlock(number, path, *content, false, 0);
    m_open.clear();
    return ok;
}

bool TIncludeMerger::InsertFile(const std::string& path, int depth) {
    auto content = m_files.Read(path);
    if (!content)
        return Fail("\tInclude file " + path + " Cannot be opened!");
    if (content->empty())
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
        m_linesRead += size_t(std::count(content->begin(), content->end(), '\n')) + 3;
        m_view->SetGaugeMax(clampToInt(m_linesRead));
    }
    m_open.push_back(std::move(key));
    bool ok = AddBlock(number, path, *content, false, depth);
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
    std::string n = std::to_string(number);
    std::string line = "[" + n + "," + std::to_string(index) + "]_PP_FRF ";
    line += kind;
    line += ' ';
    line += n;
    line += ',';
    line += path;
    m_merged.AddLine(line);
}

bool TIncludeMerger::AddBlock(int number, const std::string& path, std::string_view content,
                              bool isSource, int depth) {
    AddMarker(number, 0, 'S', path);

    constexpr size_t PrefixRoom = 32;
    char prefix[PrefixRoom] = {};
    prefix[0] = '[';
    char* digits = std::to_chars(prefix + 1, prefix + 4, number).ptr;
    *digits++ = ',';
    *digits = '0';
    digits[1] = ']';
    size_t digitCount = 1;
    auto prefixLength = [&] { return size_t(digits - prefix) + digitCount + 1; };
    auto countUp = [&] {
        char* d = digits + digitCount - 1;
        while (d >= digits && *d == '9')
            *d-- = '0';
        if (d >= digits) {
            ++*d;
        } else {
            std::memmove(digits + 1, digits, digitCount + 1);
            *digits = '1';
            ++digitCount;
        }
    };

    // The write position is kept here and handed back to m_merged before anything else
    // appends to it: writes through a char pointer would otherwise make the compiler reload the
    // buffer's fields on every line.
    char* w = m_merged.Reserve(0);
    char* limit = m_merged.Limit();
    size_t pending = 0;
    auto commit = [&] {
        m_merged.Commit(w, pending);
        pending = 0;
    };

    const char* p = content.data();
    const char* const end = p + content.size();
    TBreakScanner breaks(p, end);
    size_t index = 0;
    bool lastDone = false;
    while (!lastDone) {
        const char* lineStart = p;
        const char* lineEnd;
        if (p < end) {
            lineEnd = breaks.Line(p, p);
        } else {
            // Every file gets one extra empty line after its last one.
            lineEnd = lineStart = end;
            lastDone = true;
        }
        if (*m_cancel) {
            commit();
            return Fail("\tCompilation Cancelled");
        }
        while (lineEnd > lineStart && isControlOrBlank(lineEnd[-1]))
            --lineEnd;
        const size_t length = size_t(lineEnd - lineStart);

        // Fixed-size copies (the prefix room, a short line's first bytes) take no call and no
        // branch on the length; the room was reserved, and what lies past the line's end is
        // written over or left outside the text.
        constexpr size_t ShortLine = 64;
        const size_t need = PrefixRoom + std::max(length, ShortLine) + 2;
        if (size_t(limit - w) < need) {
            commit();
            w = m_merged.Reserve(need);
            limit = m_merged.Limit();
        }
        std::memcpy(w, prefix, PrefixRoom);
        w += prefixLength();
        if (size_t(end - lineStart) >= ShortLine) {
            std::memcpy(w, lineStart, ShortLine);
            if (length > ShortLine)
                std::memcpy(w + ShortLine, lineStart + ShortLine, length - ShortLine);
        } else if (length) {
            std::memcpy(w, lineStart, length);
        }
        w += length;
        *w++ = '\r';
        *w++ = '\n';
        ++pending;
        ++index;
        countUp();

        // Only a line whose first word is INCLUDE, in any letter case, is looked at further. An
        // inserted block follows its INCLUDE line directly, so this file's scan resumes after it.
        const char* q = lineStart;
        while (q < lineEnd && (*q == ' ' || *q == '\t'))
            ++q;
        if (lineEnd - q >= 7 && (*q | 0x20) == 'i' && isIncludeKeyword(q, lineEnd)) {
            commit();
            bool ok = ScanInclude(std::string_view(lineStart, length), depth);
            w = m_merged.Reserve(0);
            limit = m_merged.Limit();
            if (!ok)
                return false;
        }
        if (m_view)
            Progress();
    }
    commit();
    AddMarker(number, isSource ? 0 : index, 'E', path);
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
    if (!plat::isAbsolutePath(n) &&
        (tryPath(plat::joinPath(plat::extractFileDir(s.SourcePath), n)) ||
         tryPath(plat::joinPath(s.ProgramFolder, n)) ||
         tryPath(plat::joinPath(s.IncludesFolder, n)) ||
         tryPath(plat::joinPath(s.IncludesFolder, "sources/" + n)) ||
         tryPath(plat::joinPath(s.IncludesFolder, "defs/" + n))))
        return *found;
    return tryPath(n) ? *found : std::string();
}

} // namespace tvplus
