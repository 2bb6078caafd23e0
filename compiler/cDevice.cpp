/*
 * Builds a TDeviceInfo from three gputils sources, and answers lookups on it.
 * parseProcessorProperties reads gpasm's property listing for the sizes, file names and
 * configuration settings. parseProcessorHeader reads register and bit addresses and symbol names
 * from the include file, and parseLinkerScript reads the RAM ranges variables may use. The
 * properties must be read first, since they name the header and linker script that the driver then
 * loads.
 */
#include "compiler/cDevice.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace tvc {

namespace {

// Accepts values from 0 to 0xFFFFFF. The include-file form "H'0081'" is rewritten as "$0081" for
// parseInteger, and any other text goes to parseInteger unchanged.
std::optional<int> parseNumberText(std::string_view s) {
    s = plat::trimView(s);
    // "H'0081'" in include files, "0x81" elsewhere.
    if (s.size() >= 3 && (s[0] == 'H' || s[0] == 'h') && s[1] == '\'' && s.back() == '\'') {
        auto v = plat::parseInteger("$" + std::string(s.substr(2, s.size() - 3)));
        if (v && *v >= 0 && *v <= 0xFFFFFF)
            return static_cast<int>(*v);
        return std::nullopt;
    }
    auto v = plat::parseInteger(s);
    if (v && *v >= 0 && *v <= 0xFFFFFF)
        return static_cast<int>(*v);
    return std::nullopt;
}

// "key : value" lines of gpasm's property listing.
bool splitProperty(std::string_view line, std::string& key, std::string& value) {
    // Splits at the first colon, so a value may itself contain colons.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    key = plat::trim(line.substr(0, colon));
    value = plat::trim(line.substr(colon + 1));
    return true;
}

// The first whitespace-separated word of s, and the rest after it.
std::string_view firstWord(std::string_view s, std::string_view* rest = nullptr) {
    // Example: "128 bytes" gives "128", with rest set to "bytes"; empty or all-space input gives
    // an empty word.
    s = plat::trimView(s);
    size_t e = 0;
    while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e])))
        ++e;
    if (rest)
        *rest = plat::trimView(s.substr(e));
    return s.substr(0, e);
}

} // namespace

// Total bytes over all RAM ranges, shared ranges included.
int TDeviceInfo::ramSize() const {
    int total = 0;
    for (const auto& r : gpr)
        total += r.size();
    return total;
}

std::optional<int> TDeviceInfo::registerAddress(std::string_view n) const {
    // The maps are keyed by upper-case names, so lookups are case-insensitive.
    auto it = registers.find(plat::toUpperAscii(n));
    if (it == registers.end())
        return std::nullopt;
    return it->second;
}

std::optional<int> TDeviceInfo::bitOf(std::string_view reg, std::string_view bit) const {
    auto it = registerBits.find(plat::toUpperAscii(reg));
    if (it == registerBits.end())
        return std::nullopt;
    auto b = it->second.find(plat::toUpperAscii(bit));
    if (b == it->second.end())
        return std::nullopt;
    return b->second;
}

const TConfigSetting* TDeviceInfo::configSetting(std::string_view n) const {
    for (const auto& s : config)
        if (plat::iequals(s.name, n))
            return &s;
    return nullptr;
}

// Tells whether an address can be reached without selecting its bank. Example: with a bankSize of
// 128, address 0x83 reduces to 0x03 (STATUS) and counts as unbanked. An address also counts when
// it falls in the common RAM range, which needs commonStart to have been read.
bool TDeviceInfo::isUnbanked(int address) const {
    if (bankCount <= 1)
        return true;
    int low = address % bankSize;
    // INDF, PCL, STATUS, FSR, PCLATH and INTCON appear in every bank of the mid-range core.
    if (low == 0x00 || low == 0x02 || low == 0x03 || low == 0x04 || low == 0x0A || low == 0x0B)
        return true;
    return commonStart >= 0 && low >= commonStart && low <= commonEnd;
}

// Upper-cases and strips a "PIC" or "P" prefix: "pic16f84a" gives "16F84A", and "P16F628" gives
// "16F628". Anything empty, longer than 20 characters, not purely alphanumeric, or not starting
// with a digit after the prefix gives an empty string.
std::string normaliseDeviceName(std::string_view name) {
    std::string n = plat::toUpperAscii(plat::trimView(name));
    if (n.empty() || n.size() > 20)
        return {};
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return {};
    if (n.rfind("PIC", 0) == 0)
        n = n.substr(3);
    else if (n.size() > 1 && n[0] == 'P' && std::isdigit(static_cast<unsigned char>(n[1])))
        n = n.substr(1);
    if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0])))
        return {};
    return n;
}

// The listing holds one block per device, each opened by a "Names" line listing the device's
// aliases. Only keys inside the block naming the wanted device are read, and reading stops at the
// next "Names" line. Returns whether the block was found.
bool parseProcessorProperties(std::string_view text, std::string_view device, TDeviceInfo& dev) {
    std::string want = plat::toLowerAscii(normaliseDeviceName(device));
    if (want.empty())
        return false;
    bool inBlock = false;
    bool found = false;
    TConfigSetting* setting = nullptr;
    for (const auto& raw : plat::splitLines(text)) {
        std::string key, value;
        if (!splitProperty(raw, key, value))
            continue;
        if (key == "Names") {
            if (found)
                break; // the block of our device has ended
            inBlock = false;
            // Example: a block headed "Names : p16f84, 16f84" matches the wanted "16f84".
            for (const auto& n : plat::splitOn(value, ','))
                if (plat::iequals(plat::trim(n), want))
                    inBlock = true;
            if (inBlock) {
                found = true;
                dev.name = plat::toUpperAscii(want);
            }
            continue;
        }
        if (!inBlock)
            continue;
        if (key == "Class") {
            dev.className = value;
        } else if (key == "Bank Size") {
            // Sizes are read from the first word, so a value with trailing units still parses;
            // unparsable values fall back to the defaults given here.
            dev.bankSize = plat::StrToIntDef(firstWord(value), 128);
        } else if (key == "Bank Number") {
            dev.bankCount = plat::StrToIntDef(value, 1);
        } else if (key == "Common RAM") {
            auto dash = value.find('-');
            if (dash != std::string::npos) {
                auto a = parseNumberText(value.substr(0, dash));
                auto b = parseNumberText(value.substr(dash + 1));
                if (a && b) {
                    dev.commonStart = *a;
                    dev.commonEnd = *b;
                }
            }
        } else if (key == "Page Size") {
            dev.pageSize = plat::StrToIntDef(firstWord(value), 2048);
        } else if (key == "Page Number") {
            dev.pageCount = plat::StrToIntDef(value, 1);
        } else if (key == "Program Size") {
            dev.programSize = plat::StrToIntDef(firstWord(value), 0);
        } else if (key == "Header File") {
            dev.headerFile = value;
        } else if (key == "Linker Script") {
            dev.linkerScript = value;
        } else if (key == "Directive") {
            // Each "Directive" starts a new setting, and later "Option" lines attach to it.
            // setting is re-pointed after every push_back, so a reallocation of dev.config never
            // leaves it dangling.
            dev.config.push_back({value, {}});
            setting = &dev.config.back();
        } else if (key == "Option" && setting) {
            auto eq = value.find('=');
            // The option name is the text before any '=', or the whole value when there is none.
            std::string opt = plat::trim(value.substr(0, eq));
            if (!opt.empty())
                setting->options.push_back(opt);
        }
    }
    // Zero or negative sizes are replaced, so later divisions such as address % bankSize never see
    // zero.
    if (dev.bankSize <= 0)
        dev.bankSize = 128;
    if (dev.bankCount <= 0)
        dev.bankCount = 1;
    if (dev.pageSize <= 0)
        dev.pageSize = 2048;
    if (dev.pageCount <= 0)
        dev.pageCount = 1;
    return found;
}

// The section is chosen by comment lines: "Register Files" starts register addresses, and a
// ";----- NAME Bits" line starts that register's bit numbers. "RAM Definitions", "Configuration
// Bits" and "CONFIG Options" end both, and once there, further "Bits" headings are ignored.
void parseProcessorHeader(std::string_view text, TDeviceInfo& dev) {
    enum class Section { Before, Registers, Bits, After } section = Section::Before;
    std::string bitRegister;
    for (const auto& raw : plat::splitLines(text)) {
        std::string_view line = plat::trimView(raw);
        if (line.empty())
            continue;
        if (line[0] == ';') {
            if (line.find("Register Files") != std::string_view::npos) {
                section = Section::Registers;
            } else if (line.rfind(";-----", 0) == 0 &&
                       line.find(" Bits") != std::string_view::npos &&
                       section != Section::After) {
                // ";----- STATUS Bits ------"
                std::string_view inner = plat::trimView(line.substr(6));
                bitRegister = plat::toUpperAscii(firstWord(inner));
                section = Section::Bits;
            } else if (line.find("RAM Definitions") != std::string_view::npos ||
                       line.find("Configuration Bits") != std::string_view::npos ||
                       line.find("CONFIG Options") != std::string_view::npos) {
                section = Section::After;
            }
            continue;
        }
        std::string_view rest;
        std::string_view name = firstWord(line, &rest);
        std::string_view kw = firstWord(rest, &rest);
        // A "#define" name is recorded only as a known symbol, with no value.
        if (plat::iequals(name, "#define")) {
            // "#define NAME value": the name is the next word.
            dev.symbols.insert(plat::toUpperAscii(kw));
            continue;
        }
        if (!plat::iequals(kw, "EQU"))
            continue;
        // Strip a trailing comment from the value.
        size_t semi = rest.find(';');
        auto value = parseNumberText(rest.substr(0, semi));
        std::string upper = plat::toUpperAscii(name);
        // Every EQU name becomes a known symbol even when its value cannot be parsed or falls
        // outside the register and bit sections.
        dev.symbols.insert(upper);
        if (!value)
            continue;
        if (section == Section::Registers) {
            dev.registers.emplace(upper, *value);
        } else if (section == Section::Bits && *value >= 0 && *value <= 7) {
            dev.registerBits[bitRegister].emplace(upper, *value);
        }
    }
}

// Reads only DATABANK and SHAREBANK lines, whose fields are KEY=VALUE words plus an optional
// PROTECTED flag. Text after "//" is ignored, and lines lacking a valid START and END (END not
// below START) are skipped.
void parseLinkerScript(std::string_view text, TDeviceInfo& dev) {
    std::set<int> seenShared;
    for (const auto& raw : plat::splitLines(text)) {
        std::string_view line = plat::trimView(raw);
        size_t comment = line.find("//");
        if (comment != std::string_view::npos)
            line = plat::trimView(line.substr(0, comment));
        std::string_view rest;
        std::string_view kind = firstWord(line, &rest);
        bool isBank = plat::iequals(kind, "DATABANK");
        bool isShare = plat::iequals(kind, "SHAREBANK");
        if (!isBank && !isShare)
            continue;
        std::string name;
        std::optional<int> start, end;
        bool isProtected = false;
        while (!rest.empty()) {
            std::string_view word = firstWord(rest, &rest);
            auto eq = word.find('=');
            if (eq == std::string_view::npos) {
                if (plat::iequals(word, "PROTECTED"))
                    isProtected = true;
                continue;
            }
            std::string_view k = word.substr(0, eq);
            std::string_view v = word.substr(eq + 1);
            if (plat::iequals(k, "NAME"))
                name = plat::toLowerAscii(v);
            else if (plat::iequals(k, "START"))
                start = parseNumberText(v);
            else if (plat::iequals(k, "END"))
                end = parseNumberText(v);
        }
        if (!start || !end || *end < *start)
            continue;
        if (isBank) {
            // Special function register banks are protected; only "gpr" banks hold variables.
            if (isProtected || name.rfind("sfr", 0) == 0)
                continue;
            // The false and true flags distinguish ordinary banked ranges from shared ones.
            dev.gpr.push_back({*start, *end, false});
        } else {
            // A shared bank is listed once per bank it appears in; the unprotected entry is the
            // one to allocate from.
            if (isProtected)
                continue;
            dev.gpr.push_back({*start, *end, true});
        }
    }
    // Ranges are kept in address order, so later users see the lowest RAM first.
    std::sort(dev.gpr.begin(), dev.gpr.end(),
              [](const TRamRange& a, const TRamRange& b) { return a.start < b.start; });
}

} // namespace tvc
