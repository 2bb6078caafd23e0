#pragma once
// The BASIC syntax highlighter: a token scanner over one line of bytes that classifies words
// through the symbol database, carries the block-comment state from line to line, and gives
// each token its display attribute and display spelling. No toolkit types: the editor adapter
// maps attributes to its own styles.

#include "cSymDatabase.h"

#include <array>
#include <cstdint>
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

/// Carried from the end of one line to the start of the next.
enum class TRangeState : uint8_t { Normal = 0, BlockComment = 1 };

class TSynTorvex {
public:
    static constexpr int kAttributeCount = 21;

    /// db is read on every word (not owned); the program's database by default.
    explicit TSynTorvex(const TSymDatabase* db = nullptr);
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
    void SetLine(std::string_view text, int lineNumber);
    void Next() {
        // Blanks and one-byte symbols make up half of all tokens: they are handled here,
        // inline in the editor's loop; everything else goes through the full dispatch.
        m_tokenPos = m_run;
        if (m_range == TRangeState::Normal && m_run < m_len) {
            const uint8_t quick = s_quickKind[m_bytes[m_run]];
            if (quick == SymKind::Symbol) {
                ++m_run;
                m_tokenKind = SymKind::Symbol;
                return;
            }
            if (quick == SymKind::Space) {
                m_run = skipWhile(m_run + 1, s_blank);
                m_tokenKind = SymKind::Space;
                return;
            }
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
    TRangeState GetRange() const { return m_range; }
    void SetRange(TRangeState r) { m_range = r; }
    void ResetRange() { m_range = TRangeState::Normal; }
    int LineNumber() const { return m_lineNumber; }

    /// The word bytes, also the editor's identifier characters.
    static std::string GetIdentChars();
    static bool IsWordByte(uint8_t c);
    static std::string_view GetLanguageName() { return "TORVEX"; }
    static std::string_view GetDefaultFilter() { return "*.bas"; }

    const TSymDatabase& Database() const { return *m_db; }

private:
    /// Per first byte: Symbol for one-byte symbols, Space for blanks, else Eol (no quick path).
    static const uint8_t* const s_quickKind;
    static const bool* const s_blank;
    void nextToken();
    uint8_t at(int i) const { return i < m_len ? m_bytes[i] : 0; }
    bool atEnd(int i) const { return i >= m_len; }
    /// First position at or after i whose byte is not in the table (or the line's end).
    int skipWhile(int i, const bool* table) const {
        while (i < m_len && table[m_bytes[i]])
            ++i;
        return i;
    }
    void continueBlockComment(int from);
    void scanWord();
    void scanNumber();
    void scanHex();
    uint8_t kindOf(std::string_view word) const;

    const TSymDatabase* m_db;
    std::array<TSynHighlighterAttributes, kAttributeCount> m_attrs;
    std::string_view m_line;
    const uint8_t* m_bytes = nullptr;
    int m_len = 0;
    int m_lineNumber = 0;
    int m_run = 0;
    int m_tokenPos = 0;
    uint8_t m_tokenKind = SymKind::Eol;
    TRangeState m_range = TRangeState::Normal;
};
