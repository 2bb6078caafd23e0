#pragma once
// The register viewer's content: the HTML page that shows what the device description says
// about the bits of one register, the links on it, and the SYMBOL declarations it generates.
// Names, hints and field texts come from description files that users and libraries supply,
// so every one of them is HTML-escaped and no hint ever becomes a link target: a hint link
// carries only the number of its hint.

#include "devices/cExplorerSFR.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The page of one register, built for the viewer's default font.
class TSFRPage {
public:
    static constexpr int kColumnWidth = 70;
    /// The datasheet link of the notice (the page's only web link).
    static constexpr const char* kMakerAddress = "https://www.microchip.com";
    static constexpr const char* kInsertCursor = "$do-insert-cursor$";
    static constexpr const char* kClose = "$do-close$";
    /// A hint link is this prefix and the hint's number in Hints.
    static constexpr const char* kHintPrefix = "hint:";
    /// The picture in front of the command links.
    static constexpr const char* kImageDoNext = "do-next.gif";

    /// The width of a text in the viewer's default font, in pixels.
    using TextWidth = std::function<int(std::string_view)>;

    /// Builds the page of record for device.
    void Build(const TExplorerSFR& record, std::string_view device, const TextWidth& width);

    /// Column width of each bit (index = bit number).
    std::array<int, 8> ColumnWidths{};
    /// The page, part by part.
    std::vector<std::string> Lines;
    /// The texts the hint links show, in link order.
    std::vector<std::string> Hints;

    std::string Html() const;
    int TableWidth() const;

private:
    void computeWidths(const TExplorerSFR& record, const TextWidth& width);
    std::string hintLink(const std::string& hint, const std::string& labelHtml);
    std::string cell(int width, const char* background, const std::string& content) const;
    void addHeaderRow(const TExplorerSFR& record);
    void addBodyRow(const TExplorerSFR& record);
    void addProtectionWarning(const TExplorerSFR& record);
};

/// What a click on a link of the page does.
struct TSFRLink {
    enum class Kind { None, Web, InsertAtCursor, Close, Hint };
    Kind LinkKind = Kind::None;
    /// Web: the address; Hint: the hint text with its "<br>"s as line ends.
    std::string Text;
};
/// Classifies a link target of a page whose hint texts are hints (the target is compared
/// trimmed and in lower case). Only the page's own targets do anything.
TSFRLink ClassifySFRLink(std::string_view target, const std::vector<std::string>& hints);

/// The SYMBOL declarations of the register's unprotected bit names, with their hints as
/// comments lined up; every line after the first is indented to the caret's column
/// (1-based), so that the block lines up when inserted at the caret.
std::vector<std::string> GenerateSFRCode(const TExplorerSFR& record, int caretColumn);

/// Text with &, <, > and " written as HTML entities.
std::string EscapeHtml(std::string_view text);
