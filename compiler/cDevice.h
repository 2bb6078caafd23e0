#pragma once
// What the compiler knows about a target device, read from the assembler's own description of
// it: the processor properties gpasm prints ("gpasm -s -p <device>"), the processor include
// file (register and bit names with addresses) and the linker script (general purpose RAM).
// Parsers only; the driver runs gpasm and reads the files.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tvc {

struct TConfigSetting {
    std::string name;                 ///< e.g. "FOSC"
    std::vector<std::string> options; ///< e.g. "LP", "XT", "HS"
};

struct TRamRange {
    int start = 0;
    int end = 0; ///< inclusive
    bool shared = false; ///< reachable from every bank (common RAM)
    int size() const { return end - start + 1; }
};

struct TDeviceInfo {
    std::string name;      ///< upper case without the "PIC" prefix, e.g. "16F877A"
    std::string className; ///< "PIC14" for the mid-range 14-bit core
    int bankCount = 1;
    int bankSize = 128;
    int commonStart = -1;
    int commonEnd = -1;
    int pageSize = 2048;
    int pageCount = 1;
    int programSize = 0; ///< words
    std::string headerFile;
    std::string linkerScript;
    std::vector<TConfigSetting> config;

    /// Registers by upper-case name, and named bits by register, both from the include file.
    std::map<std::string, int> registers;
    std::map<std::string, std::map<std::string, int>> registerBits;
    /// Every name the include file defines (upper case): the assembler knows them too.
    std::set<std::string> symbols;

    std::vector<TRamRange> gpr;

    bool isMidRange() const { return className == "PIC14"; }
    /// General purpose RAM in bytes (common RAM counted once).
    int ramSize() const;
    std::optional<int> registerAddress(std::string_view name) const;
    std::optional<int> bitOf(std::string_view reg, std::string_view bit) const;
    const TConfigSetting* configSetting(std::string_view name) const;
    /// An address that reaches the same byte whatever bank is selected.
    bool isUnbanked(int address) const;
    int bankOf(int address) const { return (address / bankSize) % std::max(bankCount, 1); }
};

/// The normalised device name: upper case, "PIC"/"P" prefix removed ("pic16f877a" -> "16F877A").
/// Empty when the name has characters a device name never has.
std::string normaliseDeviceName(std::string_view name);

/// Reads gpasm's processor properties for one device; false when the text has no block for it.
bool parseProcessorProperties(std::string_view text, std::string_view device, TDeviceInfo& dev);
/// Adds register names, bit names and symbols from a processor include file.
void parseProcessorHeader(std::string_view text, TDeviceInfo& dev);
/// Adds the general purpose RAM ranges of a linker script.
void parseLinkerScript(std::string_view text, TDeviceInfo& dev);

} // namespace tvc
