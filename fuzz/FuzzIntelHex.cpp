// The bootloader stand-in's Intel HEX check on arbitrary bytes.
#include "tools/znloader/cIntelHex.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const THexSummary s =
        CheckIntelHex(std::string_view(reinterpret_cast<const char*>(data), size));
    // A valid result needs a positive end line, at least one record and no error text, and with
    // data its high address must not be below its low one; an invalid result needs an error.
    if (s.Valid && (s.EndLine <= 0 || s.Records <= 0 || !s.Error.empty()))
        __builtin_trap();
    if (s.Valid && s.DataBytes && s.HighAddress < s.LowAddress)
        __builtin_trap();
    if (!s.Valid && s.Error.empty())
        __builtin_trap();
    return 0;
}
