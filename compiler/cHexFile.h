#pragma once
// Reads an Intel HEX file (as gpasm writes it) into a memory image, to count the program
// words a build really uses.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tvc {

struct THexImage {
    std::map<uint32_t, uint8_t> bytes; ///< byte address to value
    /// Distinct 16-bit words (byte address / 2) below the given word address.
    int wordsBelow(uint32_t wordLimit) const;
    /// The highest word address below the limit that holds data, or -1.
    int64_t highestWordBelow(uint32_t wordLimit) const;
};

/// Parses the records; nullopt with a message when a record is malformed or its checksum
/// is wrong.
std::optional<THexImage> parseIntelHex(std::string_view text, std::string* error = nullptr);

} // namespace tvc
