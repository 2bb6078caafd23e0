// Programmer parameter templates, option parts and the programmer catalogue on arbitrary bytes:
// a macro's value never splits its argument, whatever the template and the value hold.
#include "programmers/cProgrammerCatalogue.h"
#include "programmers/cProgrammerProcess.h"
#include "programmers/cProgrammers.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TParamParts parts = TProgrammer::SplitParams(text);
    const auto args = SplitTemplateArguments(parts.Command);
    TMacroValues values;
    values.TargetDevice = "16F877A";
    values.HexFile = "/a b/\"q\" $(x) ;\n$long-hex-filename$.hex";
    values.AsmFile = "/a b/$asm-filename$ .asm";
    const TCommandLine line = ExpandTemplateArguments(args, values);
    if (!line.ok() || line.Arguments.size() != args.size())
        __builtin_trap();
    // Without macros the arguments come back as they were split.
    if (text.find('$') == std::string_view::npos && line.Arguments != args)
        __builtin_trap();
    ParseProgrammerKeys(parts.Options);
    ParseMPLABWindowOptions(parts.Options);

    TProgrammerCatalogue catalogue;
    catalogue.LoadFromBytes(text);
    for (const auto& e : catalogue.Entries)
        e.AsksMPLABOptions();
    return 0;
}
