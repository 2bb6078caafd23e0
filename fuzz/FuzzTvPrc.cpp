// TvPrc on any merged file: never crashes, and keeps one output line, with its prefix, for
// every input line.

#include "compiler/cPreprocessor.h"

#include "platform/TextUtil.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    tvc::TPreprocessor pp;
    tvc::TDiagnostics diags;
    std::string out = pp.run(text, diags);
    auto in = plat::splitLines(text);
    auto lines = plat::splitLines(out);
    if (in.size() != lines.size())
        __builtin_trap();
    for (size_t i = 0; i < in.size(); ++i) {
        tvc::TLinePrefix p = tvc::parseLinePrefix(in[i]);
        if (lines[i].compare(0, p.length, in[i], 0, p.length) != 0)
            __builtin_trap();
    }
    return 0;
}
