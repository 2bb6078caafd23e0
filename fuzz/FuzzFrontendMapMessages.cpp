// The preprocessor's output, cut into pieces at arbitrary places, split into lines and mapped to
// results-file messages against a file table.

#include "frontend/Preprocessor_helpers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte chooses how the output arrives: in pieces of 1 to 256 bytes.
    size_t piece = size ? size_t(static_cast<uint8_t>(text[0])) + 1 : 1;
    tvplus::TOutputSplitter splitter;
    for (size_t at = 0; at < text.size(); at += piece)
        splitter.Feed(text.substr(at, piece));
    splitter.Finish();

    static const std::vector<std::string> table = {"\tLIST",
                                                   ";{",
                                                   ";FILE F1 = /w/main.bas",
                                                   ";FILE F2 = /w/Sub Dir/LCD.INC",
                                                   ";FILE F255 = /w/last.inc",
                                                   ";F",
                                                   ";FILE F",
                                                   ""};
    std::vector<std::string> messages;
    if (!tvplus::MapMessages(splitter.Lines(), table, messages))
        __builtin_trap();
    if (messages.size() > splitter.Lines().size())
        __builtin_trap();
    for (const auto& m : messages) {
        bool error = m.rfind("Error at Line [", 0) == 0;
        bool warning = m.rfind("Warning at Line [", 0) == 0;
        if (!error && !warning)
            __builtin_trap();
        if (m.size() > 120 + tvplus::MaxMessageText)
            __builtin_trap();
    }
    for (const auto& line : splitter.Lines())
        if (line.size() > tvplus::TOutputSplitter::MaxLineLength)
            __builtin_trap();
    return 0;
}
