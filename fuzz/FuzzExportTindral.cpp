// The display-spelling converter on arbitrary text: it changes nothing but the letter case of
// words and the line ends (each line ends with CR LF), converting twice gives what converting
// once gave, and ConvertLines differs from the export only in keeping a missing last line end.

#include "ExportFuzzSupport.h"
#include "export/SynExportTindral.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSynTorvex hl(&export_fuzz::database());
    const std::string_view text = export_fuzz::setUp(hl, data, size);
    TSynExporterTindral ex(hl);
    const std::string out = ex.ExportText(text);

    // The input with every line end as CR LF and one after the last line.
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines += "\r\n";
        } else {
            lines += text[i];
        }
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
        lines += "\r\n";
    if (plat::toLowerAscii(out) != plat::toLowerAscii(lines))
        __builtin_trap();
    if (ex.ExportText(out) != out)
        __builtin_trap();

    std::string converted(text);
    ex.ConvertLines(converted);
    std::string expected = out;
    if (!text.empty() && text.back() != '\r' && text.back() != '\n')
        expected.resize(expected.size() - 2);
    if (converted != expected)
        __builtin_trap();
    return 0;
}
