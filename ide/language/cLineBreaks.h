#pragma once
// Where a line of program text ends, the way the editor counts lines.

#include <cstddef>
#include <string_view>

/// The start of the line after the one starting at pos: a line ends after LF, after CR LF, or
/// after a CR not followed by LF; the last line may have no line end.
inline size_t NextLineStart(std::string_view text, size_t pos) {
    size_t e = pos;
    while (e < text.size() && text[e] != '\n' && text[e] != '\r')
        ++e;
    if (e < text.size()) {
        if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
            ++e;
        ++e;
    }
    return e;
}
