#pragma once
// Walking a program's text line by line, as the editor hands lines to the highlighter.

#include <string_view>

/// Calls f(line) for every line of the text, each with its line end (CR LF, LF or CR).
template <typename F> void forEachLine(std::string_view text, F&& f) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = pos;
        while (e < text.size() && text[e] != '\n' && text[e] != '\r')
            ++e;
        if (e < text.size()) {
            if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
                ++e;
            ++e;
        }
        f(text.substr(pos, e - pos));
        pos = e;
    }
}
