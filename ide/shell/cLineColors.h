#pragma once
// Special line colours: each page's list of lines that plug-ins asked to paint in colours of
// their own, and which colours a line is painted in once the highlighted result line is laid
// over them.

#include <cstdint>
#include <vector>

/// A colour as plug-ins send it: 0x00BBGGRR.
using TColorRef = uint32_t;

/// Builds a colour from its red, green and blue parts.
constexpr TColorRef MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
    return TColorRef(red) | (TColorRef(green) << 8) | (TColorRef(blue) << 16);
}
constexpr uint8_t ColorRefRed(TColorRef c) {
    return uint8_t(c & 0xFF);
}
constexpr uint8_t ColorRefGreen(TColorRef c) {
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t ColorRefBlue(TColorRef c) {
    return uint8_t((c >> 16) & 0xFF);
}

/// One special line colour.
struct TLineColor {
    int32_t Line = 0;        ///< editor line, 1-based
    TColorRef TextColor = 0; ///< foreground of the whole line
    TColorRef BackColor = 0; ///< background of the whole line
    friend bool operator==(const TLineColor&, const TLineColor&) = default;
};

/// One page's special line colours, in the order they were added. Several entries may name the
/// same line; the first of them is the one that counts.
class TLineColorList {
public:
    TLineColorList() { m_items.reserve(16); }

    /// Appends an entry (no check for duplicates).
    void Add(int32_t line, TColorRef background, TColorRef text);
    /// The first entry of that line, or nullptr.
    const TLineColor* Find(int32_t line) const;
    /// Removes the first entry of that line; false when there is none.
    bool Remove(int32_t line);
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    bool Empty() const { return m_items.empty(); }
    const std::vector<TLineColor>& Items() const { return m_items; }

private:
    std::vector<TLineColor> m_items;
};

/// The highlighted result line of the main window (Line 0: none).
struct THighlightedLine {
    int32_t Line = 0;
    TColorRef BackColor = MakeColorRef(0x80, 0x00, 0x00);
    TColorRef TextColor = MakeColorRef(0xFF, 0xFF, 0xFF);
};

/// The colours every specially painted line gets, one entry per line in line order: the list's
/// first entry for the line, and the highlighted line's colours instead on that line. Lines
/// below 1 are left out. The list may be null (no page).
std::vector<TLineColor> PaintedLineColors(const TLineColorList* list,
                                          const THighlightedLine& highlight);
