// The include merge over a small in-memory project built from the input: the source, a project
// file and include files in the places the merge searches, separated by 0x1E bytes. Whatever
// the files say, the merge ends, numbers at most 255 files and writes well-formed lines.

#include "frontend/Global_functions.h"
#include "frontend/IncludeFiles.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const names[] = {
        "/w/main.bas",
        "/w/main.tvp",
        "/w/a.inc",
        "/w/sub/b.inc",
        "/prog/C.INC",
        "/prog/Includes/d.inc",
        "/prog/Includes/defs/e.inc",
        "/prog/Includes/sources/f.inc",
        "/abs/g.inc",
    };
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tvplus::TMemoryIncludeFiles files;
    size_t part = 0, start = 0;
    for (size_t i = 0; i <= text.size() && part < std::size(names); ++i) {
        if (i == text.size() || text[i] == '\x1e') {
            files.Add(names[part++], std::string(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    tvplus::TIncludeMerger merger(files, nullptr);
    tvplus::TMergeSettings settings{"/w/main.bas", "/prog", "/prog/Includes/", "/w/main.tvp"};
    std::vector<std::string> table;
    bool cancel = false;
    bool ok = merger.MergeSource(settings, table, cancel);
    if (merger.FileCounter() > tvplus::TIncludeMerger::MaxFiles)
        __builtin_trap();
    if (table.size() != size_t(merger.FileCounter()))
        __builtin_trap();
    if (!ok && (merger.ErrorText().empty() || merger.ErrorText()[0] != '\t'))
        __builtin_trap();
    if (ok) {
        const tvplus::TMergedText& merged = merger.MergedLines();
        tvplus::TLineReader reader(merged.Text());
        std::string_view line;
        size_t lines = 0;
        while (reader.Next(line)) {
            ++lines;
            if (line.empty() || line[0] != '[' || line.find(']') == std::string_view::npos)
                __builtin_trap();
        }
        // Every line of every file becomes exactly one merged line, so a NUL or CR inside a
        // line cannot add or lose one.
        if (lines != merged.LineCount())
            __builtin_trap();
    }
    return 0;
}
