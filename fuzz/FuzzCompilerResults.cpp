// The results file reader with its usage line and assembler scan. The input is a results file,
// optionally followed by a zero byte and an assembler file.

#include "compiler/cCompilerResults.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\0');
    std::string_view results = in.substr(0, cut);
    std::string_view assembler =
        cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);

    TCompilerResults r;
    r.ParseResults(results);
    size_t eol = results.find_first_of("\r\n");
    r.ParseUsageLine(results.substr(0, eol));
    r.ParseAssembler(assembler);
    for (int i = 0; i < r.Count(); ++i) {
        const TResultsItem& it = r.Item(i);
        if (it.Text().empty())
            __builtin_trap(); // every item shows at least its kind
        if (it.Kind > ResultsKind::AsmError)
            __builtin_trap();
    }
    // Without an error there is nothing that could have turned it off again.
    if (!r.HasErrors && r.Cancelled == false && r.Count() > 0)
        for (int i = 0; i < r.Count(); ++i)
            if (r.Item(i).Kind == ResultsKind::AsmError)
                __builtin_trap();
    (void)r.HasUsage();
    return 0;
}
