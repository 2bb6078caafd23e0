#pragma once
// Intel HEX checking for the bootloader stand-in: every record well formed (start code, hex
// digits, length, checksum, known type), exactly one end record and nothing after it, with a
// summary of the data it holds. A pure function over the file's bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct THexSummary {
    bool Valid = false;
    /// Why the file is not valid, with the line it was found on (0: the file as a whole).
    std::string Error;
    int ErrorLine = 0;
    int Records = 0;
    int DataRecords = 0;
    size_t DataBytes = 0;
    /// Lowest and highest byte address holding data (extended addresses applied).
    uint32_t LowAddress = 0;
    uint32_t HighAddress = 0;
    /// Line of the end record.
    int EndLine = 0;
};

THexSummary CheckIntelHex(std::string_view bytes);
