#pragma once
// What a printed page of source carries besides the text: the print settings (margins in
// millimetres, header and footer font, tab width, copies), the header and footer lines with
// their alignment, and the macros the footer uses ($PAGENUM$, $PAGECOUNT$, $DATETIME$).
// Pure data and rules; the print job in the user interface lays pages out with them.

#include "language/SynHighlighterTORVEX.h"

#include <string>
#include <string_view>
#include <vector>

struct TPrintSettings {
    double MarginLeft = 25, MarginRight = 15, MarginTop = 25, MarginBottom = 25;
    /// From the paper's edge to the header's top and to the footer's bottom.
    double MarginHeader = 15, MarginFooter = 15;
    /// From the left and right margins to the header and footer text.
    double HFIndentLeft = 2, HFIndentRight = 2;
    /// Between the header or footer and the text area.
    double HFInternalMargin = 0.5;
    bool MirrorMargins = false;
    bool Colors = true;
    int TabWidth = 8;
    int Copies = 1;
    std::string HFFontName = "Arial";
    int HFFontSize = 10; ///< points
    TColorRef HFColor = Palette::Black;
};

enum class THFAlign { Left, Center, Right };

struct THFItem {
    std::string Text;
    int Line = 1; ///< 1-based line of the header or footer
    THFAlign Align = THFAlign::Left;
    /// Whether the macros are replaced: not in outside text such as a file's path, which may
    /// hold "$PAGENUM$" as it stands.
    bool Macros = true;
};

/// The items of a header or a footer.
class THeaderFooter {
public:
    void Clear() { m_items.clear(); }
    void Add(std::string text, int line, THFAlign align, bool macros = true);
    const std::vector<THFItem>& Items() const { return m_items; }
    /// The number of lines: the highest line of an item, 0 without items.
    int LineCount() const;
    bool Empty() const { return m_items.empty(); }

private:
    std::vector<THFItem> m_items;
};

/// The text of an item on a page: "$PAGENUM$", "$PAGECOUNT$" and "$DATETIME$" (any letter
/// case) replaced when the item takes macros.
std::string ExpandHFText(const THFItem& item, int page, int pageCount, std::string_view dateTime);

/// Empties both; with the header and footer on: the header's first line holds the title on
/// the left and its second line is empty; the footer's first line is empty (centred) and its
/// second has "Page $PAGENUM$ of $PAGECOUNT$" on the left and "$DATETIME$" on the right.
void UpdateHeaderFooter(THeaderFooter& header, THeaderFooter& footer, bool on,
                        const std::string& title);
