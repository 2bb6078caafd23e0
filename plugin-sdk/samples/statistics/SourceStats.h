#pragma once
// Counts of a BASIC source text for the Statistics sample plug-in: lines, blank lines, comment
// lines, statements (the parts of a line between colons, outside strings and comments) and
// labels (a name followed by a colon at the start of a line).

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

struct TSourceStats {
    int Lines = 0;
    int BlankLines = 0;
    int CommentLines = 0;
    int Statements = 0;
    int Labels = 0;
};

inline std::vector<std::string_view> splitSourceLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

inline TSourceStats CountSource(std::string_view text) {
    TSourceStats s;
    for (std::string_view line : splitSourceLines(text)) {
        ++s.Lines;
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string_view::npos) {
            ++s.BlankLines;
            continue;
        }
        line = line.substr(b);
        auto startsWord = [&](std::string_view w) {
            if (line.size() < w.size())
                return false;
            for (size_t i = 0; i < w.size(); ++i)
                if (std::toupper(static_cast<unsigned char>(line[i])) != w[i])
                    return false;
            return line.size() == w.size() ||
                   !std::isalnum(static_cast<unsigned char>(line[w.size()]));
        };
        if (line[0] == '\'' || line[0] == ';' || startsWord("REM")) {
            ++s.CommentLines;
            continue;
        }
        // A label: a name and a colon before anything else.
        size_t n = 0;
        if (std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_') {
            while (n < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_'))
                ++n;
            if (n < line.size() && line[n] == ':') {
                ++s.Labels;
                line = line.substr(n + 1);
            }
        }
        // Statements: the colon-separated parts before a comment, outside strings.
        bool inString = false;
        bool content = false;
        for (char c : line) {
            if (c == '"')
                inString = !inString;
            if (!inString && (c == '\'' || c == ';'))
                break;
            if (!inString && c == ':') {
                s.Statements += content ? 1 : 0;
                content = false;
                continue;
            }
            if (c != ' ' && c != '\t')
                content = true;
        }
        s.Statements += content ? 1 : 0;
    }
    return s;
}
