#include "export/cPrintSettings.h"

#include "platform/TextUtil.h"

#include <algorithm>

void THeaderFooter::Add(std::string text, int line, THFAlign align, bool macros) {
    m_items.push_back({std::move(text), line < 1 ? 1 : line, align, macros});
}

int THeaderFooter::LineCount() const {
    int n = 0;
    for (const THFItem& it : m_items)
        n = std::max(n, it.Line);
    return n;
}

std::string ExpandHFText(const THFItem& item, int page, int pageCount, std::string_view dateTime) {
    if (!item.Macros)
        return item.Text;
    static constexpr std::string_view kPage = "$PAGENUM$", kCount = "$PAGECOUNT$",
                                      kDate = "$DATETIME$";
    const std::string_view text = item.Text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (plat::istartsWith(rest, kPage)) {
            out += std::to_string(page);
            i += kPage.size();
        } else if (plat::istartsWith(rest, kCount)) {
            out += std::to_string(pageCount);
            i += kCount.size();
        } else if (plat::istartsWith(rest, kDate)) {
            out += dateTime;
            i += kDate.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

void UpdateHeaderFooter(THeaderFooter& header, THeaderFooter& footer, bool on,
                        const std::string& title) {
    header.Clear();
    footer.Clear();
    if (!on)
        return;
    header.Add(title, 1, THFAlign::Left, false);
    header.Add("", 2, THFAlign::Left);
    footer.Add("", 1, THFAlign::Center);
    footer.Add("Page $PAGENUM$ of $PAGECOUNT$", 2, THFAlign::Left);
    footer.Add("$DATETIME$", 2, THFAlign::Right);
}
