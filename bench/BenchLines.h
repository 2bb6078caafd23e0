#pragma once
// Walking a program's text line by line, as the editor hands lines to the highlighter.

#include "language/cLineBreaks.h"

#include <string_view>

/// Calls f(line) for every line of the text, each with its line end (CR LF, LF or CR).
template <typename F> void forEachLine(std::string_view text, F&& f) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t e = NextLineStart(text, pos);
        f(text.substr(pos, e - pos));
        pos = e;
    }
}
