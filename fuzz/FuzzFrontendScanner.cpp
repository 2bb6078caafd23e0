// The front end's line scanner on arbitrary lines: device statements, INCLUDE statements and the
// line splitter.

#include "frontend/Global_functions.h"
#include "frontend/Preprocessor_helpers.h"
#include "platform/TextUtil.h"

#include <cstdint>
#include <string>
#include <string_view>

// Splits the input into lines and runs each scanner on every line; the summed line lengths must
// not exceed the input, so the reader never yields a byte twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    tvplus::TLineReader reader(text);
    std::string_view line;
    size_t total = 0;
    while (reader.Next(line)) {
        total += line.size();
        // A device name found must be lowercase and alphanumeric, and must map to a non-empty file
        // name.
        std::string device = tvplus::ExtractDeviceName(line);
        for (char c : device)
            if (!tvplus::IsAlnumChar(c) || c != plat::asciiLower(c))
                __builtin_trap();
        if (!device.empty() && tvplus::DeviceFileName(device).empty())
            __builtin_trap();

        tvplus::TIncludeStatement st = tvplus::ReadIncludeStatement(line);
        // A line that is not an include yields no name and no quote flag, and a name never holds a
        // quote or exceeds its line.
        if (!st.IsInclude && (st.Quoted || !st.Name.empty()))
            __builtin_trap();
        if (st.Name.find('"') != std::string::npos || st.Name.size() > line.size())
            __builtin_trap();

        tvplus::TLineScanner s(line);
        // Step runs whenever a word and blanks consume nothing, so each round advances and the
        // loop ends.
        while (s.Position() < line.size()) {
            size_t before = s.Position();
            s.ReadWord();
            s.SkipBlanks();
            if (s.Position() == before)
                s.Step();
        }
        // Past the end, reading must yield nothing and SkipBlanks must return a NUL.
        s.Step(3);
        if (!s.ReadWord().empty() || !s.RestOfLine().empty() || s.SkipBlanks() != '\0')
            __builtin_trap();
    }
    if (total > text.size())
        __builtin_trap();
    return 0;
}
