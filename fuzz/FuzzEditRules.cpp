// The line commands and case changes over any text and any selection: the changes stay inside
// the touched lines, applying them gives the lines the rules promise, the selection afterwards
// lies inside the changed text, and a case change only ever swaps A-Z and a-z.

#include "shell/cEditRules.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

int charCount(std::string_view s) {
    return int(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void checkLineCommand(const std::vector<std::string>& lines, const TLineBlock& block,
                      bool comment) {
    const TLineCommandResult r = comment ? CommentLines(block) : UncommentLines(block);
    const int first = block.FirstLine;
    const int last = first + int(block.Lines.size()) - 1;
    std::vector<std::string> after(lines.begin() + (first - 1), lines.begin() + last);
    int previous = first - 1;
    for (const TLineChange& c : r.Changes) {
        if (c.Line <= previous || c.Line > last || c.Offset < 0)
            __builtin_trap();
        previous = c.Line;
        std::string& line = after[size_t(c.Line - first)];
        if (comment) {
            if (c.Offset != 0 || IsBlankText(line))
                __builtin_trap();
            line.insert(0, "'");
        } else {
            if (size_t(c.Offset) >= line.size() || line[size_t(c.Offset)] != '\'' ||
                !IsBlankText(std::string_view(line).substr(0, size_t(c.Offset))))
                __builtin_trap();
            line.erase(size_t(c.Offset), 1);
        }
    }
    if (r.Changes.empty()) {
        if (!(r.SelStart == block.SelStart) || !(r.SelEnd == block.SelEnd))
            __builtin_trap();
        return;
    }
    for (const TTextPoint& p : {r.SelStart, r.SelEnd}) {
        if (p.Line < first || p.Line > last || p.Column < 1 ||
            p.Column > charCount(after[size_t(p.Line - first)]) + 1)
            __builtin_trap();
    }
    if (r.SelEnd.Line < r.SelStart.Line ||
        (r.SelEnd.Line == r.SelStart.Line && r.SelEnd.Column < r.SelStart.Column))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);

    for (TCaseChange change :
         {TCaseChange::Upper, TCaseChange::Lower, TCaseChange::Sentence, TCaseChange::Words}) {
        const std::string out = ChangeCase(text, change);
        if (out.size() != text.size())
            __builtin_trap();
        for (size_t i = 0; i < out.size(); ++i) {
            const char a = text[i], b = out[i];
            const bool letter = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
            if (a != b && (!letter || (a | 0x20) != (b | 0x20)))
                __builtin_trap();
        }
    }

    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    const int count = int(lines.size());
    // Four bytes pick the selection, columns possibly beyond their lines' ends.
    TTextPoint a{1 + data[0] % count, 1 + data[1] % 64};
    TTextPoint b{1 + data[2] % count, 1 + data[3] % 64};
    if (b.Line < a.Line || (b.Line == a.Line && b.Column < a.Column))
        std::swap(a, b);
    const TLineRange touched = TouchedLines(a, b);
    if (touched.First != a.Line || touched.Last != b.Line)
        __builtin_trap();
    TLineBlock block;
    block.FirstLine = touched.First;
    for (int line = touched.First; line <= touched.Last; ++line)
        block.Lines.emplace_back(lines[size_t(line - 1)]);
    block.SelStart = a;
    block.SelEnd = b;
    checkLineCommand(lines, block, true);
    checkLineCommand(lines, block, false);
    return 0;
}
