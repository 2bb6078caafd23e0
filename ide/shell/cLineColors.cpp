#include "shell/cLineColors.h"

#include <algorithm>

void TLineColorList::Add(int32_t line, TColorRef background, TColorRef text) {
    m_items.push_back({line, text, background});
}

const TLineColor* TLineColorList::Find(int32_t line) const {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [line](const TLineColor& c) { return c.Line == line; });
    return it == m_items.end() ? nullptr : &*it;
}

bool TLineColorList::Remove(int32_t line) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [line](const TLineColor& c) { return c.Line == line; });
    if (it == m_items.end())
        return false;
    m_items.erase(it);
    return true;
}

std::vector<TLineColor> PaintedLineColors(const TLineColorList* list,
                                          const THighlightedLine& highlight) {
    std::vector<TLineColor> out;
    if (list) {
        out.reserve(size_t(list->Count()) + 1);
        for (const TLineColor& c : list->Items())
            if (c.Line > 0)
                out.push_back(c);
        // A stable sort keeps entries of one line in the order they were added, so the first
        // added survives the removal of the later ones.
        std::stable_sort(out.begin(), out.end(),
                         [](const TLineColor& a, const TLineColor& b) { return a.Line < b.Line; });
        out.erase(
            std::unique(out.begin(), out.end(),
                        [](const TLineColor& a, const TLineColor& b) { return a.Line == b.Line; }),
            out.end());
    }
    if (highlight.Line > 0) {
        const TLineColor lit{highlight.Line, highlight.TextColor, highlight.BackColor};
        auto it = std::lower_bound(out.begin(), out.end(), highlight.Line,
                                   [](const TLineColor& c, int32_t line) { return c.Line < line; });
        if (it != out.end() && it->Line == highlight.Line)
            *it = lit;
        else
            out.insert(it, lit);
    }
    return out;
}
