#pragma once
// What the three exporters share: the highlighter whose tokens, display spellings and
// attributes they write out, the walk over a text's lines and tokens, and how the characters
// of a text are read (UTF-8 when the whole text is valid UTF-8, else Latin-1, as the editor
// shows files). Pure code over bytes; the only I/O is ExportToFile.

#include "language/SynHighlighterTORVEX.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

/// A part of a text to export: the bytes [From, To) of whole lines handed over from the start
/// of the first, whose scan starts in the block-comment state Start (the editor's state at the
/// end of the line before). Lines before From are only scanned; a line's end is exported when
/// it lies inside the part.
struct TExportRange {
    size_t From = 0;
    size_t To = SIZE_MAX;
    TRangeState Start = TRangeState::Normal;
};

class TSynExporter {
public:
    /// Bound to a highlighter (not owned): its attributes and its database (keyword
    /// formatting, declared names, core) are read afresh at each export.
    explicit TSynExporter(const TSynTorvex& highlighter) : m_hl(&highlighter) {}
    virtual ~TSynExporter() = default;
    TSynExporter(const TSynExporter&) = delete;
    TSynExporter& operator=(const TSynExporter&) = delete;

    void SetHighlighter(const TSynTorvex& highlighter) { m_hl = &highlighter; }
    const TSynTorvex& Highlighter() const { return *m_hl; }

    /// The export of the whole text, lines split on CR LF, LF or a lone CR.
    std::string ExportText(std::string_view text) const { return ExportRange(text, {}); }
    /// The export of a part of the text (a selection).
    virtual std::string ExportRange(std::string_view text, const TExportRange& range) const = 0;
    /// Empty text is left alone; any other text is replaced by its export.
    virtual void ConvertLines(std::string& lines) const;
    /// Writes the export of text to path through a temporary file in the same folder and a
    /// rename. On failure the file on disk is untouched and err says why.
    [[nodiscard]] bool ExportToFile(std::string_view text, const std::string& path,
                                    std::string* err = nullptr) const;

protected:
    const TSynTorvex* m_hl;
};

namespace synexport_detail {

/// True when the text is valid UTF-8 (ASCII skipped eight bytes at a time).
bool TextIsUtf8(std::string_view text);

/// Turns the bytes of a text above 0x7F back into characters: each byte of a Latin-1 text is
/// one character; a UTF-8 text's sequences are gathered across calls, since a character may
/// arrive in several tokens.
class TCharDecoder {
public:
    explicit TCharDecoder(bool latin1) : m_latin1(latin1) {}
    /// Feeds a byte above 0x7F: the character once it is complete, else -1. A broken
    /// sequence gives U+FFFD.
    int32_t Feed(uint8_t b) {
        if (m_latin1)
            return b;
        if ((b & 0xC0) == 0x80) {
            if (m_need == 0)
                return 0xFFFD;
            m_cp = (m_cp << 6) | (b & 0x3F);
            return --m_need == 0 ? int32_t(m_cp) : -1;
        }
        const bool broken = m_need != 0;
        if ((b & 0xE0) == 0xC0) {
            m_need = 1;
            m_cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            m_need = 2;
            m_cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            m_need = 3;
            m_cp = b & 0x07;
        } else {
            m_need = 0;
            return 0xFFFD;
        }
        return broken ? 0xFFFD : -1;
    }
    /// An ASCII byte or a line end arrived: a sequence still open is broken.
    bool Interrupt() {
        const bool broken = m_need != 0;
        m_need = 0;
        return broken;
    }

private:
    bool m_latin1;
    int m_need = 0;
    uint32_t m_cp = 0;
};

/// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void AppendUtf8(std::string& out, uint32_t cp);

/// A character every reader shows, for an ASCII control character other than tab: the
/// matching sign of the Control Pictures block (U+2400 ... U+2421), as the editor shows such
/// bytes as marks rather than acting on them.
inline uint32_t ControlPicture(uint8_t c) {
    return c == 0x7F ? 0x2421 : 0x2400 + c;
}

/// The output of an exporter, written through a pointer: a sink asks for room for a token's
/// worst case and then writes its bytes without a length test each.
class TOutput {
public:
    /// Writes into out (emptied), starting with room for about expected bytes.
    TOutput(std::string& out, size_t expected) : m_out(out) {
        m_out.clear();
        m_out.resize(expected < 256 ? 256 : expected);
        m_pos = m_out.data();
        m_end = m_pos + m_out.size();
    }
    /// The write position, with room for n bytes after it.
    char* Room(size_t n) {
        if (size_t(m_end - m_pos) < n)
            grow(n);
        return m_pos;
    }
    /// The bytes up to p are written.
    void Commit(char* p) { m_pos = p; }
    void Append(std::string_view s) {
        char* p = Room(s.size());
        std::memcpy(p, s.data(), s.size());
        m_pos = p + s.size();
    }
    /// Cuts the string to what was written.
    void Finish() { m_out.resize(size_t(m_pos - m_out.data())); }

private:
    void grow(size_t n);
    std::string& m_out;
    char* m_pos;
    char* m_end;
};

/// Writes the UTF-8 form of a code point (U+FFFD for one that has none); returns the end.
char* PutUtf8(char* w, uint32_t cp);

/// The display texts of the words of one export, remembered by their bytes and kind: the
/// database does not change during an export, and a program uses the same few hundred words
/// over and over, each of which costs table look-ups to respell.
class TDisplayCache {
public:
    TDisplayCache() : m_entries(new TEntry[kSize]()) {}
    /// The display text of the scanner's current token; tmp holds it when it is not kept.
    /// The bytes of the scanned text run up to limit.
    std::string_view Get(const TSynTorvex& scanner, std::string& tmp, const char* limit) {
        const std::string_view raw = scanner.GetTokenText();
        const size_t n = raw.size();
        if (n > sizeof(TEntry::Text))
            return fill(scanner, nullptr, tmp);
        uint64_t key0 = 0, key1 = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (limit - raw.data() >= 16) {
                // Two whole words, masked to the token: no copy of a varying length, which
                // the processor would have to piece together again.
                std::memcpy(&key0, raw.data(), 8);
                std::memcpy(&key1, raw.data() + 8, 8);
                if (n < 8) {
                    key0 &= ~uint64_t(0) >> (64 - 8 * n);
                    key1 = 0;
                } else if (n < 16) {
                    key1 = n == 8 ? 0 : key1 & (~uint64_t(0) >> (128 - 8 * n));
                }
                return lookup(scanner, tmp, key0, key1, n);
            }
        }
        std::memcpy(&key0, raw.data(), n < 8 ? n : 8);
        if (n > 8)
            std::memcpy(&key1, raw.data() + 8, n - 8);
        return lookup(scanner, tmp, key0, key1, n);
    }

private:
    std::string_view lookup(const TSynTorvex& scanner, std::string& tmp, uint64_t key0,
                            uint64_t key1, size_t n) {
        const uint32_t meta = uint32_t(n) | (uint32_t(scanner.GetTokenKind()) << 8) | (1u << 16);
        const uint64_t mix = (key0 * 0x9E3779B97F4A7C15u) ^ (key1 * 0xC2B2AE3D27D4EB4Fu) ^ meta;
        TEntry& e = m_entries[size_t((mix * 0xD6E8FEB86659FD93u) >> (64 - kBits))];
        if (e.Meta == meta && e.Key0 == key0 && e.Key1 == key1)
            return {e.Text, n};
        e.Key0 = key0;
        e.Key1 = key1;
        e.Meta = 0;
        return fill(scanner, &e, tmp);
    }

    static constexpr int kBits = 11;
    static constexpr size_t kSize = size_t(1) << kBits;
    struct TEntry {
        uint64_t Key0, Key1; ///< the word's bytes, zero-padded
        uint32_t Meta;       ///< length, kind and a used bit; 0 marks a free entry
        char Text[16];
    };
    /// Builds the display text, and keeps it in e (when given, and as long as the token).
    std::string_view fill(const TSynTorvex& scanner, TEntry* e, std::string& tmp);

    std::unique_ptr<TEntry[]> m_entries;
};

/// Calls sink.Token(attributeIndex, displayText) for each token of each line (attribute -1
/// for a token without one) and sink.LineEnd() after each line, the last one too. A text of
/// no bytes has no lines. The line ends themselves are not handed on. With a range, only the
/// part of each token inside it is handed on, and the line ends inside it.
template <class Sink>
void ForEachToken(const TSynTorvex& highlighter, std::string_view text, Sink& sink,
                  const TExportRange& range = {}) {
    // A scanner of our own keeps the editor's from losing its place; it shares the database.
    TSynTorvex scanner(&highlighter.Database());
    scanner.SetRange(range.Start);
    TDisplayCache displays;
    int8_t attributeOfKind[256];
    for (int k = 0; k < 256; ++k)
        attributeOfKind[k] = int8_t(TSynTorvex::AttributeIndexOfKind(uint8_t(k)));
    const char* p = text.data();
    const size_t n = text.size();
    const size_t from = range.From, to = range.To < n ? range.To : n;
    // Where the next CR and LF are; searched again only once passed, so that a text with only
    // one kind of line end is not searched to its end for the other at every line.
    size_t nextLF = 0, nextCR = 0;
    bool haveLF = false, haveCR = false;
    auto find = [p, n](char c, size_t at) {
        const void* hit = at < n ? std::memchr(p + at, c, n - at) : nullptr;
        return hit ? size_t(static_cast<const char*>(hit) - p) : n;
    };
    std::string tmp;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < to) {
        if (!haveLF || nextLF < pos) {
            nextLF = find('\n', pos);
            haveLF = true;
        }
        if (!haveCR || nextCR < pos) {
            nextCR = find('\r', pos);
            haveCR = true;
        }
        const size_t end = nextLF < nextCR ? nextLF : nextCR;
        size_t next = end;
        if (end < n)
            next += (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? 2 : 1;
        const int content = int(end - pos);
        scanner.SetLine(text.substr(pos, next - pos), lineNo++);
        while (!scanner.GetEol()) {
            const int tokenPos = scanner.GetTokenPos();
            if (tokenPos >= content)
                break; // the line end
            std::string_view shown = scanner.TokenDisplayMayDiffer()
                                         ? displays.Get(scanner, tmp, p + n)
                                         : scanner.GetTokenText();
            if (tokenPos + int(shown.size()) > content)
                shown = shown.substr(0, size_t(content - tokenPos));
            const size_t a = pos + size_t(tokenPos), b = a + shown.size();
            if (a >= to)
                break;
            if (b > from) {
                const size_t lo = a < from ? from - a : 0;
                const size_t hi = b > to ? to - a : shown.size();
                sink.Token(attributeOfKind[scanner.GetTokenKind()], shown.substr(lo, hi - lo));
            }
            scanner.Next();
        }
        if (end >= from && (end < to || range.To == SIZE_MAX))
            sink.LineEnd();
        pos = next;
    }
}

} // namespace synexport_detail
