#pragma once
// Writes a device description file (".ppi") from the contents of a processor include file:
// the register equates, the core and bank count, and the bit names (without hints).

#include "tools/ppigen/IncFile.h"

#include <string>
#include <vector>

struct TPpiOptions {
    int Core = 0;           ///< 12, 14 or 16; 0 guesses it from the registers
    std::string SourceName; ///< named in the file's closing comment
};

struct TPpiResult {
    std::string Text; ///< the file, lines ended by CR LF
    int Core = 0;     ///< the core written
    int RegisterCount = 0;
    int BitCount = 0;
    std::vector<std::string> Skipped; ///< names left out, each with the reason
};

/// 16 when the registers include the table pointer or a three-byte return stack top, 14 when
/// they include PCLATH, else 12.
int guessCore(const TIncFile& inc);

/// Builds the file. Names that the description reader could not take (not an identifier, or a
/// reserved word of its syntax such as CORE), bits above 7, bits of unknown registers and
/// second listings of a bit name are left out and reported in Skipped.
TPpiResult writePpi(const TIncFile& inc, const TPpiOptions& options);
