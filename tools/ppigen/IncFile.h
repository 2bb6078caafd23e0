#pragma once
// Reader of assembler processor include files (the "pXXXX.inc" headers that PIC assemblers
// ship): the register equates, the bit equates of each register and the RAM size, as data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TIncRegister {
    std::string Name;
    uint32_t Address = 0;
};

struct TIncBit {
    std::string Name;
    std::string Register; ///< the register whose "Bits" block listed it
    uint32_t Bit = 0;
};

struct TIncFile {
    std::string Processor;               ///< from the "IFNDEF __16F877A" check, e.g. "16F877A"
    std::vector<TIncRegister> Registers; ///< in file order
    std::vector<TIncBit> Bits;           ///< in file order
    std::optional<uint32_t> MaxRam;      ///< the __MAXRAM directive
    int UnreadEquates = 0;               ///< equates in those blocks whose value did not read
};

/// Reads an include file's bytes. The register equates are taken from the "Register Files"
/// block, the bits from each "<register> Bits" block; everything else (configuration words,
/// device IDs) is left out. Never fails: unknown lines are skipped.
TIncFile parseIncFile(std::string_view text);

/// An assembler number: H'1F', 0x1F, 1Fh, D'31', .31, B'11111', O'37'. A bare number is read
/// as hexadecimal, the assemblers' default radix. nullopt when it does not read.
std::optional<uint32_t> parseAsmNumber(std::string_view text);
