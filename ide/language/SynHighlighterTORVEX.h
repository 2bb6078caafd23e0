#pragma once
// The BASIC syntax highlighter: a token scanner over one line of bytes that classifies words
// through the symbol database, carries the block-comment state from line to line, and gives
// each token its display attribute and display spelling. No toolkit types: the editor adapter
// maps attributes to its own styles.

#include "language/cSymDatabase.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A colour as the settings store it: red in the low byte, then green, then blue.
using TColorRef = uint32_t;
constexpr TColorRef ColorRGB(uint8_t r, uint8_t g, uint8_t b) {
    return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t ColorRed(TColorRef c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t ColorGreen(TColorRef c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t ColorBlue(TColorRef c) {
    return uint8_t((c >> 16) & 0xFF);
}

namespace Palette {
inline constexpr TColorRef Black = ColorRGB(0, 0, 0);
inline constexpr TColorRef Navy = ColorRGB(0, 0, 128);
inline constexpr TColorRef Green = ColorRGB(0, 128, 0);
inline constexpr TColorRef Maroon = ColorRGB(128, 0, 0);
inline constexpr TColorRef Red = ColorRGB(255, 0, 0);
} // namespace Palette

/// Font style bits of an attribute.
namespace FontStyle {
inline constexpr uint8_t Bold = 1;
inline constexpr uint8_t Italic = 2;
inline constexpr uint8_t Underline = 4;
inline constexpr uint8_t StrikeOut = 8;
} // namespace FontStyle

/// One display attribute: an unset colour means the editor's default.
struct TSynHighlighterAttributes {
    std::string Name; ///< e.g. "Reserved word"
    std::optional<TColorRef> Foreground;
    std::optional<TColorRef> Background;
    uint8_t Style = 0; ///< FontStyle bits

    bool operator==(const TSynHighlighterAttributes&) const = default;
};

namespace synhl_detail {
/// Byte classes of the token scanner, one bit each.
enum : uint8_t {
    cBlank = 1,     ///< 1-32 except CR and LF
    cWord = 2,      ///< continues a word: letters, digits, # $ * + - @ _
    cWordStart = 4, ///< starts a word: letters, # _
    cSymbol = 8,    ///< a one-byte symbol
    cDigit = 16,
    cHexDigit = 32,
    cLetter = 64,
    cLineEnd = 128, ///< CR, LF
};
struct ByteClasses {
    uint8_t c[256];
    constexpr ByteClasses() : c() {
        for (int b = 0; b < 256; ++b) {
            const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            const bool digit = b >= '0' && b <= '9';
            const bool hex = digit || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
            const bool word = letter || digit || b == '#' || b == '$' || b == '*' || b == '+' ||
                              b == '-' || b == '@' || b == '_';
            const bool symbol = b == '&' || b == ')' || b == '*' || b == '+' || b == ',' ||
                                b == '-' || b == '.' || b == '/' || b == ':' || b == '=' ||
                                b == '[' || b == ']' || b == '^' || b == '|' || b == '~';
            c[b] = uint8_t((b >= 1 && b <= 32 && b != 10 && b != 13 ? cBlank : 0) |
                           (word ? cWord : 0) | (letter || b == '#' || b == '_' ? cWordStart : 0) |
                           (symbol ? cSymbol : 0) | (digit ? cDigit : 0) | (hex ? cHexDigit : 0) |
                           (letter ? cLetter : 0) | (b == 10 || b == 13 ? cLineEnd : 0));
        }
    }
};
inline constexpr ByteClasses kByteClasses{};
} // namespace synhl_detail

/// Carried from the end of one line to the start of the next.
enum class TRangeState : uint8_t { Normal = 0, BlockComment = 1 };

class TSynTorvex {
public:
    static constexpr int kAttributeCount = 21;

    /// db is read on every word (not owned); the program's database by default.
    explicit TSynTorvex(const TSymDatabase* db);
    TSynTorvex(const TSynTorvex&) = delete;
    TSynTorvex& operator=(const TSynTorvex&) = delete;

    // ---- attributes, in registration order ----
    int AttributeCount() const { return kAttributeCount; }
    TSynHighlighterAttributes& Attribute(int index) { return m_attrs.at(size_t(index)); }
    const TSynHighlighterAttributes& Attribute(int index) const {
        return m_attrs.at(size_t(index));
    }
    /// Index of the attribute with that name (compared without regard to case), or -1.
    int AttributeIndex(std::string_view name) const;
    TSynHighlighterAttributes* AttributeByName(std::string_view name);
    /// Attribute of a symbol kind; nullptr for the end of line and unknown codes.
    const TSynHighlighterAttributes* AttributeOfKind(uint8_t kind) const;
    /// Index (into the registration order) of a symbol kind's attribute, or -1.
    static int AttributeIndexOfKind(uint8_t kind);
    /// The attribute the editor asks for by number (0 comment, 1 identifier, ...), or nullptr.
    const TSynHighlighterAttributes* GetDefaultAttribute(int index) const;
    /// Copies colours and styles of all attributes from another highlighter.
    void AssignAttributes(const TSynTorvex& other);
    /// The class defaults of all attributes.
    void ResetAttributes();

    TSynHighlighterAttributes* AsmAttri;
    TSynHighlighterAttributes* CommentAttri;
    TSynHighlighterAttributes* IdentifierAttri;
    TSynHighlighterAttributes* KeyAttri;
    TSynHighlighterAttributes* NumberAttri;
    TSynHighlighterAttributes* SpaceAttri;
    TSynHighlighterAttributes* StringAttri;
    TSynHighlighterAttributes* SymbolAttri;
    TSynHighlighterAttributes* SFRAttri;
    TSynHighlighterAttributes* SFRBitnameAttri;
    TSynHighlighterAttributes* KeyASMAttri;
    TSynHighlighterAttributes* UserAttri;
    TSynHighlighterAttributes* DeviceAttri;
    TSynHighlighterAttributes* DeclareAttri;
    TSynHighlighterAttributes* NumberHexAttri;
    TSynHighlighterAttributes* NumberBinAttri;
    TSynHighlighterAttributes* ImportantAttri;
    TSynHighlighterAttributes* MacroParamAttri;
    TSynHighlighterAttributes* InternalVarAttri;
    TSynHighlighterAttributes* KeyPreAttri;
    TSynHighlighterAttributes* KeyPreDefineAttri;

    // ---- scanning ----
    /// Stores the line (the view must stay valid while it is scanned) and scans its first
    /// token. The line may carry its CR/LF line end; those bytes scan as space.
    void SetLine(std::string_view text, int lineNumber) {
        m_line = text;
        // Offsets are ints; a longer line is scanned up to what fits.
        m_len = text.size() > size_t(INT_MAX - 2) ? INT_MAX - 2 : int(text.size());
        m_bytes = reinterpret_cast<const uint8_t*>(text.data());
        m_endsWithLineEnd = m_len > 0 && (synhl_detail::kByteClasses.c[m_bytes[m_len - 1]] &
                                          synhl_detail::cLineEnd);
        m_lineNumber = lineNumber;
        m_run = 0;
        setRange(m_range);
        Next();
    }
    void Next() {
        // Blanks, words, one-byte symbols, numbers and line ends make up nearly all tokens:
        // they are scanned here, inline in the editor's loop, and known words are found in a
        // cache; everything else, and every token of a line without its line end (the last of
        // a text), goes through the full dispatch.
        using namespace synhl_detail;
        const int pos = m_run;
        m_tokenPos = pos;
        if (pos < m_quickEnd) {
            const uint8_t cls = kByteClasses.c[m_bytes[pos]];
            if (cls & cBlank) {
                m_run = skipRun(pos + 1, cBlank);
                m_tokenKind = SymKind::Space;
                return;
            }
            if (cls & cWordStart) {
                const int end = skipRun(pos + 1, cWord);
                m_run = end;
                const uint8_t k = lookupKind(pos, end);
                m_tokenKind = (k == SymKind::Unknown) ? SymKind::Identifier : k;
                return;
            }
            if (cls & cSymbol) {
                m_run = pos + 1;
                m_tokenKind = SymKind::Symbol;
                return;
            }
            if (cls & cLineEnd) {
                // CR, LF or CR LF
                m_run = pos +
                        ((m_bytes[pos] == 13 && pos + 1 < m_len && m_bytes[pos + 1] == 10) ? 2 : 1);
                m_tokenKind = SymKind::Space;
                return;
            }
            if (cls & cDigit) {
                const int end = skipRun(pos + 1, cHexDigit);
                if (!(kByteClasses.c[m_bytes[end]] & cLetter)) {
                    m_run = end;
                    m_tokenKind =
                        lookupKind(pos, end) == SymKind::Device ? SymKind::Device : SymKind::Number;
                    return;
                }
            }
        } else if (pos >= m_len) {
            m_tokenKind = SymKind::Eol;
            return;
        }
        nextToken();
    }
    bool GetEol() const { return m_tokenKind == SymKind::Eol; }
    int GetTokenPos() const { return m_tokenPos; }
    int GetTokenLength() const { return m_run - m_tokenPos; }
    uint8_t GetTokenKind() const { return m_tokenKind; }
    const TSynHighlighterAttributes* GetTokenAttribute() const {
        return AttributeOfKind(m_tokenKind);
    }
    /// The token's bytes as stored.
    std::string_view GetTokenText() const {
        return m_line.substr(size_t(m_tokenPos), size_t(m_run - m_tokenPos));
    }
    /// The token as it is shown: keywords in the chosen formatting, declared names in the
    /// spelling of their declaration. Always as long as the token.
    std::string GetToken() const;
    /// False when GetToken of the current token is surely its stored bytes, so callers that
    /// walk many tokens can skip building the display text.
    bool TokenDisplayMayDiffer() const {
        // The word "asm" is formatted whatever its kind.
        return DisplayMayDiffer(m_tokenKind) || m_run - m_tokenPos == 3;
    }
    /// True for the kinds whose tokens are formatted or respelled.
    static constexpr bool DisplayMayDiffer(uint8_t kind) {
        return kind < 32 && ((kDisplayKinds >> kind) & 1) != 0;
    }
    /// The kinds GetToken formats (3, 4, 13, 16, 17, 18, 21, 22) or respells (2, 14, 15, 19,
    /// 20), one bit each.
    static constexpr uint32_t kDisplayKinds =
        (1u << 2) | (1u << 3) | (1u << 4) | (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16) |
        (1u << 17) | (1u << 18) | (1u << 19) | (1u << 20) | (1u << 21) | (1u << 22);
    TRangeState GetRange() const { return m_range; }
    void SetRange(TRangeState r) { setRange(r); }
    void ResetRange() { setRange(TRangeState::Normal); }
    int LineNumber() const { return m_lineNumber; }

    /// The word bytes, also the editor's identifier characters.
    static std::string GetIdentChars();
    static bool IsWordByte(uint8_t c);
    static std::string_view GetLanguageName() { return "TORVEX"; }
    static std::string_view GetDefaultFilter() { return "*.bas"; }

    const TSymDatabase& Database() const { return *m_db; }

private:
    /// What the tables hold for a short word, remembered because the same few hundred words
    /// make up most of a program: the word's bytes and what was found (or nothing). The bytes are
    /// kept as written: folding them would cost more than the rare second entry of a word
    /// written in another case. Two entries per set, the one used last first.
    struct WordCacheEntry {
        uint64_t Key0; ///< bytes 0-7, zero-padded; 0 marks an unused entry
        uint64_t Key1; ///< bytes 8-15
        /// The keyword's entry (its item is read through it: an item may be replaced without the
        /// table's stamp), else the declared name's item, which lives as long as its table.
        const TSymData* Keyword;
        const TSymDatabaseItem* Declared;
    };
    static constexpr int kWordCacheBits = 12;
    static constexpr int kWordCacheMaxLength = 16;

    void nextToken();
    void setRange(TRangeState r) {
        m_range = r;
        m_quickEnd = r == TRangeState::Normal && m_endsWithLineEnd ? m_len : 0;
    }
    uint8_t at(int i) const { return i < m_len ? m_bytes[i] : 0; }
    bool atEnd(int i) const { return i >= m_len; }
    /// First position at or after i whose byte is not of the class (or the line's end).
    int skipWhile(int i, uint8_t byteClass) const {
        while (i < m_len && (synhl_detail::kByteClasses.c[m_bytes[i]] & byteClass))
            ++i;
        return i;
    }
    /// skipWhile for a class without CR and LF, from just after a byte of the line that is no
    /// line end, in a line that ends with its line end: that end stops the run, and the loop
    /// needs no test of the length.
    int skipRun(int i, uint8_t byteClass) const {
        while (synhl_detail::kByteClasses.c[m_bytes[i]] & byteClass)
            ++i;
        return i;
    }
    void continueBlockComment(int from);
    /// The database's kind of the word [start, end) (TSymDatabase::GetKind). Inline: a short
    /// word the cache holds, while the tables are unchanged; the rest in lookupKindSlow.
    uint8_t lookupKind(int start, int end) {
        const int n = end - start;
        if constexpr (std::endian::native != std::endian::little)
            return lookupKindSlow(start, end);
        if (n > 8 || !cacheIsCurrent())
            return lookupKindSlow(start, end);
        uint64_t bytes;
        if (start + 8 <= m_len) {
            std::memcpy(&bytes, m_bytes + start, 8);
            bytes &= ~uint64_t(0) >> (64 - 8 * n);
        } else if (end >= 8) {
            // Near the line's end: the 8 bytes that end with the word, shifted down.
            std::memcpy(&bytes, m_bytes + end - 8, 8);
            bytes >>= 8 * (8 - n);
        } else {
            return lookupKindSlow(start, end);
        }
        const uint64_t key0 = bytes;
        const WordCacheEntry* set = &m_wordCache[cacheSet(key0, 0)];
        if (set[0].Key0 == key0 && set[0].Key1 == 0)
            return kindOf(set[0]);
        if (set[1].Key0 == key0 && set[1].Key1 == 0)
            return kindOf(set[1]);
        return lookupKindSlow(start, end);
    }
    uint8_t lookupKindSlow(int start, int end);
    /// The first of the two entries where a word may be kept.
    static size_t cacheSet(uint64_t key0, uint64_t key1) {
        return size_t(((key0 ^ (key1 * 0xC2B2AE3D27D4EB4Fu)) * 0x9E3779B97F4A7C15u) >>
                      (64 - kWordCacheBits)) &
               ~size_t(1);
    }
    /// False when a table changed since the cache was last emptied: it may have freed entries
    /// that the cache points to.
    bool cacheIsCurrent() const {
        const TDeclaredNames* doc = m_db->DocumentSymbols;
        return m_db->Keywords.Stamp() == m_cacheKeywordStamp &&
               (doc ? doc->Stamp() : 0) == m_cacheDocumentStamp;
    }
    /// The kind of a remembered word as TSymDatabase::GetKind gives it. The item is read every
    /// time: its kind and cores may change without the tables' stamps.
    uint8_t kindOf(const WordCacheEntry& e) const {
        const TSymDatabaseItem* item = e.Keyword ? TSymDatabase::ItemOf(e.Keyword) : e.Declared;
        return item && item->OnCore(m_db->Core) ? item->Kind : SymKind::Unknown;
    }
    void scanNumber();
    void scanHex();

    const TSymDatabase* m_db;
    std::array<TSynHighlighterAttributes, kAttributeCount> m_attrs;
    std::string_view m_line;
    const uint8_t* m_bytes = nullptr;
    int m_len = 0;
    /// The quick path of Next runs below this position: the line's length in the Normal range
    /// when the line ends with its line end (which ends every run of the quick path), else 0.
    int m_quickEnd = 0;
    bool m_endsWithLineEnd = false; ///< the line's last byte is a CR or LF
    int m_lineNumber = 0;
    int m_run = 0;
    int m_tokenPos = 0;
    uint8_t m_tokenKind = SymKind::Eol;
    TRangeState m_range = TRangeState::Normal;

    std::unique_ptr<WordCacheEntry[]> m_wordCache;
    /// The tables' stamps when the cache was last emptied (0: no document table).
    uint64_t m_cacheKeywordStamp = 0;
    uint64_t m_cacheDocumentStamp = 0;
};
