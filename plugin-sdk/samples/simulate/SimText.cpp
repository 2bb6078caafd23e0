/*
 * Parses the text that gpsim and the compiler write. gpsim replies are cut into prompt-free lines,
 * then searched for register, cycle, RAM and cycle-break values and for error lines. Processor
 * lists and pin names are collected, and device names are normalised and matched to a processor
 * gpsim lists. Variables come from the assembly's RAM section, with addresses from the listing's
 * symbol table. Text of an unexpected shape gives nullopt or empty; registerValue, cycleValue and
 * ramValue keep the last matching line, while cycleBreakNumber returns the first.
 */
#include "SimText.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace sim {

namespace {

constexpr std::string_view kPrompt = "**gpsim> ";

// Accepts digits only, with no sign, prefix or space; an empty string fails.
bool isDigits(std::string_view s, bool hex) {
    if (s.empty())
        return false;
    for (char c : s)
        if (hex ? plat::hexDigitValue(c) < 0 : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::optional<uint64_t> number(std::string_view s, int base) {
    // The length caps keep values inside uint64_t: 16 hex digits fill it exactly and 19 decimal
    // digits stay below its maximum. A 20-digit decimal is refused even where it would fit.
    if (!isDigits(s, base == 16) || s.size() > (base == 16 ? 16u : 19u))
        return std::nullopt;
    uint64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // Any error or leftover character gives nullopt.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// "0x1F" or "$1F" as a number.
std::optional<uint64_t> hexNumber(std::string_view s) {
    // A bare number without 0x or $ is not hex here; callers fall back to decimal themselves.
    if (plat::istartsWith(s, "0x"))
        return number(s.substr(2), 16);
    if (!s.empty() && s[0] == '$')
        return number(s.substr(1), 16);
    return std::nullopt;
}

// Splits "left = right" at the first " = "; false when the line is not of that shape.
bool splitAssignment(std::string_view line, std::string_view& left, std::string_view& right) {
    // Only a " = " with spaces on both sides splits, so "a=b" is not an assignment. Both sides are
    // trimmed and must be non-empty.
    size_t eq = line.find(" = ");
    if (eq == std::string_view::npos)
        return false;
    left = plat::trimView(line.substr(0, eq));
    right = plat::trimView(line.substr(eq + 3));
    return !left.empty() && !right.empty();
}

// Returns views into s; runs of whitespace give no empty words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i > b)
            out.push_back(s.substr(b, i - b));
    }
    return out;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

std::vector<std::string> replyLines(std::string_view raw) {
    std::vector<std::string> out;
    for (const auto& line : plat::splitLines(raw)) {
        std::string l = line;
        // Every prompt anywhere in the line is removed, and lines left blank after trimming are
        // dropped.
        for (size_t p; (p = l.find(kPrompt)) != std::string::npos;)
            l.erase(p, kPrompt.size());
        l = plat::trim(l);
        if (!l.empty())
            out.push_back(std::move(l));
    }
    return out;
}

std::optional<uint32_t> registerValue(const std::vector<std::string>& lines,
                                      std::string_view name) {
    std::optional<uint32_t> found;
    for (const auto& line : lines) {
        std::string_view left, right;
        if (!splitAssignment(line, left, right))
            continue;
        // Only the part after the last dot is compared, without case, so "x.portb = 0x0f" matches
        // the name "portb".
        size_t dot = left.rfind('.');
        std::string_view bare = dot == std::string_view::npos ? left : left.substr(dot + 1);
        if (!plat::iequals(bare, name))
            continue;
        // Values over 0xFFFF are skipped, not truncated.
        auto v = hexNumber(right);
        if (!v)
            v = number(right, 10);
        if (v && *v <= 0xFFFF)
            found = static_cast<uint32_t>(*v);
    }
    return found;
}

std::optional<uint64_t> cycleValue(const std::vector<std::string>& lines) {
    std::optional<uint64_t> found;
    for (const auto& line : lines) {
        std::string_view left, right;
        if (!splitAssignment(line, left, right))
            continue;
        // The left side must be a decimal equal to the hex on the right. For example, "5000 =
        // 0x00001388" gives 5000, since its right side has 10 characters.
        auto dec = number(left, 10);
        auto hex = hexNumber(right);
        // The counter is printed with at least eight hexadecimal digits; a shorter one is a
        // register reply that happens to have a numeric name.
        if (dec && hex && *dec == *hex && right.size() >= 10)
            found = *dec;
    }
    return found;
}

std::optional<uint8_t> ramValue(const std::vector<std::string>& lines, unsigned address) {
    std::optional<uint8_t> found;
    for (const auto& line : lines) {
        std::string_view left, right;
        if (!splitAssignment(line, left, right))
            continue;
        size_t open = left.find("ramData[");
        if (open == std::string_view::npos || left.back() != ']')
            continue;
        // For "ramData[0x20]", open is 0 and the index is taken from 8 characters in to one before
        // the end, which gives "0x20". The value must be hex and fit a byte.
        std::string_view idx = left.substr(open + 8, left.size() - open - 9);
        auto a = hexNumber(idx);
        if (!a)
            a = number(idx, 10);
        auto v = hexNumber(right);
        if (a && *a == address && v && *v <= 0xFF)
            found = static_cast<uint8_t>(*v);
    }
    return found;
}

std::optional<int> cycleBreakNumber(const std::vector<std::string>& lines, uint64_t cycle) {
    for (const auto& line : lines) {
        auto w = words(line);
        // "3:" "cycle" "0x1388" "=" "5000"
        if (w.size() < 5 || w[0].size() < 2 || w[0].back() != ':' || w[1] != "cycle")
            continue;
        auto n = number(w[0].substr(0, w[0].size() - 1), 10);
        auto hex = hexNumber(w[2]);
        auto dec = number(w[4], 10);
        // For cycle 5000 the example above gives 3. Both the hex and the decimal cycle must equal
        // the one asked for, and numbers of a million or more are refused before the cast to int.
        if (n && hex && dec && *hex == cycle && *dec == cycle && *n < 1000000)
            return static_cast<int>(*n);
    }
    return std::nullopt;
}

std::string errorText(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        // Each matching line is kept, cut to 300 characters and joined with "; "; no match gives
        // empty text.
        bool error = plat::istartsWith(line, "***ERROR") || plat::istartsWith(line, "ERROR") ||
                     plat::ifind(line, "not found") != std::string::npos ||
                     plat::istartsWith(line, "unknown") ||
                     plat::ifind(line, "syntax error") != std::string::npos;
        if (!error)
            continue;
        if (!out.empty())
            out += "; ";
        out += line.substr(0, 300);
    }
    return out;
}

std::vector<std::string> processorList(std::string_view raw) {
    std::vector<std::string> out;
    for (const auto& line : plat::splitLines(raw))
        for (auto w : words(line)) {
            // Words of 5 to 20 name characters starting with "pic" count as processors. They are
            // lower-cased, sorted and de-duplicated, so a name listed twice gives one entry.
            if (w.size() < 5 || w.size() > 20 || !plat::istartsWith(w, "pic"))
                continue;
            if (!std::all_of(w.begin(), w.end(), isNameChar))
                continue;
            out.push_back(plat::toLowerAscii(w));
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<TPortPins> portPins(std::string_view raw) {
    std::map<std::string, uint8_t> masks;
    for (const auto& line : plat::splitLines(raw)) {
        std::string l = line;
        // Punctuation becomes space so "portb0," still forms a word. Each of "porta0".."porte7"
        // and "gpio0".."gpio7" sets one bit of its port's mask: portb0 and portb3 give portb 0x09.
        // The map returns ports in name order.
        for (char& c : l)
            if (!isNameChar(c))
                c = ' ';
        for (auto w : words(l)) {
            std::string lw = plat::toLowerAscii(w);
            std::string port;
            if (lw.size() == 6 && lw.compare(0, 4, "port") == 0 && lw[4] >= 'a' && lw[4] <= 'e')
                port = lw.substr(0, 5);
            else if (lw.size() == 5 && lw.compare(0, 4, "gpio") == 0)
                port = "gpio";
            else
                continue;
            char bit = lw.back();
            if (bit < '0' || bit > '7')
                continue;
            masks[port] |= static_cast<uint8_t>(1u << (bit - '0'));
        }
    }
    std::vector<TPortPins> out;
    for (auto& [name, mask] : masks)
        out.push_back({name, mask});
    return out;
}

std::string normalDevice(std::string_view device) {
    std::string d = plat::toLowerAscii(plat::trimView(device));
    // Strips "pic", or a "p" followed by a digit, so "PIC16F877A" and "p16f877a" both give
    // "16f877a". The result must start with a digit, have at most 16 characters and be
    // alphanumeric, else it is empty.
    if (d.compare(0, 3, "pic") == 0)
        d.erase(0, 3);
    else if (d.size() > 1 && d[0] == 'p' && std::isdigit(static_cast<unsigned char>(d[1])))
        d.erase(0, 1);
    if (d.empty() || d.size() > 16 || !std::isdigit(static_cast<unsigned char>(d[0])))
        return {};
    for (char c : d)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return {};
    return d;
}

TProcessorChoice chooseProcessor(std::string_view device, const std::vector<std::string>& known) {
    TProcessorChoice c;
    std::string d = normalDevice(device);
    if (d.empty())
        return c;
    // gpsim's list entries carry "pic", while Processor gets "p" and Simulated the upper-case bare
    // name: "16f877a" gives "p16f877a" and "16F877A".
    auto knows = [&](const std::string& name) {
        return std::find(known.begin(), known.end(), "pic" + name) != known.end();
    };
    auto take = [&](const std::string& name, bool substituted) {
        c.Processor = "p" + name;
        c.Simulated = plat::toUpperAscii(name);
        c.Substituted = substituted;
    };
    if (knows(d)) {
        take(d, false);
        return c;
    }
    // Devices gpsim lacks and a relative it has with the same pins, the same register map and
    // at least as much memory for a program of the smaller device.
    static const std::pair<const char*, const char*> kCompatible[] = {
        {"16f84a", "16f84"},   {"16f83a", "16f83"},   {"16f870", "16f873"},  {"16f872", "16f873"},
        {"16f871", "16f874"},  {"16f627", "16f627a"}, {"16f628", "16f628a"}, {"16f876", "16f876a"},
        {"16f877", "16f877a"}, {"12f629", "12f675"},  {"16f630", "16f676"},  {"16f882", "16f883"},
    };
    for (auto [from, to] : kCompatible)
        if (d == from && knows(to)) {
            take(to, true);
            return c;
        }
    // An "A" revision runs as its first version.
    if (d.size() > 1 && d.back() == 'a' && knows(d.substr(0, d.size() - 1)))
        take(d.substr(0, d.size() - 1), true);
    return c;
}

std::vector<TVariable> programVariables(std::string_view asmText, std::string_view listingText) {
    // The assembler's symbol table: "NAME   0000002A" rows after "SYMBOL TABLE".
    std::map<std::string, unsigned> listed;
    bool inTable = false;
    // A row counts only after the "SYMBOL TABLE" line, and only when it is exactly a name and an
    // 8-digit hex value under 0x1000. Names are lower-cased for lookup.
    for (const auto& line : plat::splitLines(listingText)) {
        if (line.rfind("SYMBOL TABLE", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        auto w = words(line);
        if (w.size() == 2 && w[1].size() == 8)
            if (auto v = number(w[1], 16); v && *v < 0x1000)
                listed[plat::toLowerAscii(w[0])] = static_cast<unsigned>(*v);
    }
    // The listing's address wins, and the EQU value is only the fallback.
    auto addressOf = [&](std::string_view name, unsigned fallback) {
        auto it = listed.find(plat::toLowerAscii(name));
        return it == listed.end() ? fallback : it->second;
    };

    std::vector<TVariable> out;
    std::map<std::string, unsigned> equs; // every RAM name of the section, for bit variables
    bool inRam = false;
    for (const auto& line : plat::splitLines(asmText)) {
        std::string_view t = plat::trimView(line);
        // Only lines after this marker are read. The first "org" line, or an indented line that is
        // not a comment or "#" line, ends the section.
        if (t.rfind("; RAM used by the program", 0) == 0) {
            inRam = true;
            continue;
        }
        if (!inRam)
            continue;
        if (t.rfind("org", 0) == 0 || (!t.empty() && t[0] != ';' && t[0] != '#' &&
                                       std::isspace(static_cast<unsigned char>(line[0]))))
            break; // the code begins
        auto w = words(t);
        // "_Count EQU 0x20 ; 1 byte" / "_Pattern EQU 0x20 ; 8 bytes"
        if (w.size() >= 3 && plat::iequals(w[1], "EQU")) {
            auto a = hexNumber(w[2]);
            if (!a)
                a = number(w[2], 10);
            if (!a || *a >= 0x1000)
                continue;
            unsigned size = 1;
            // "_Pattern EQU 0x20 ; 8 bytes" has six words, so w[4] is the size, 8. Any other
            // shape, or a size outside 1..256, gives 1 byte.
            if (w.size() >= 6 && w[3] == ";" && (w[5] == "bytes" || w[5] == "byte"))
                if (auto s = number(w[4], 10); s && *s >= 1 && *s <= 256)
                    size = static_cast<unsigned>(*s);
            unsigned address = addressOf(w[0], static_cast<unsigned>(*a));
            equs[plat::toLowerAscii(w[0])] = address;
            // Every EQU goes into equs for the bit lookups below. Only names with a leading
            // underscore become variables, listed without it, and their last field is -1 where
            // #define bits get their bit number.
            if (w[0].size() > 1 && w[0][0] == '_')
                out.push_back({std::string(w[0].substr(1)), address, size, -1});
            continue;
        }
        // "#define _Flag tvBits2, 0": a bit of one of the program's RAM bytes (a bit of a
        // port or a register is a name for a pin, not a variable).
        if (w.size() >= 4 && w[0] == "#define" && w[1].size() > 1 && w[1][0] == '_' &&
            w[2].size() > 1 && w[2].back() == ',') {
            // "#define _Flag tvBits2, 0" gives the variable Flag at tvBits2's address, bit 0, size
            // 1. tvBits2 must be an EQU seen earlier in the section.
            auto it = equs.find(plat::toLowerAscii(w[2].substr(0, w[2].size() - 1)));
            auto bit = number(w[3], 10);
            if (it != equs.end() && bit && *bit < 8)
                out.push_back({std::string(w[1].substr(1)), it->second, 1, static_cast<int>(*bit)});
        }
    }
    return out;
}

TAsmHeader asmHeader(std::string_view asmText) {
    TAsmHeader h;
    // Only the first line, within the first 4096 characters, is read.
    auto lines = plat::splitLines(asmText.substr(0, std::min<size_t>(asmText.size(), 4096)));
    if (lines.empty())
        return h;
    auto w = words(lines[0]);
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        // The word after "the" becomes the device if it normalises, and the word between "at" and
        // "MHz" becomes the clock. For example, "for the 16F877A at 20 MHz" gives 16F877A and 20.
        if (w[i] == "the" && h.Device.empty() && !normalDevice(w[i + 1]).empty())
            h.Device = std::string(w[i + 1]);
        if (w[i] == "at" && i + 2 < w.size() && w[i + 2] == "MHz")
            if (auto hz = oscillatorHz(std::string(w[i + 1]) + "MHz"))
                h.Mhz = *hz / 1e6;
    }
    return h;
}

std::optional<double> oscillatorHz(std::string_view text) {
    std::string t = plat::toLowerAscii(plat::trimView(text));
    double scale = 1e6; // a bare number is in MHz, as the XTAL line writes it
    auto strip = [&](std::string_view unit, double s) {
        if (t.size() > unit.size() && t.compare(t.size() - unit.size(), unit.size(), unit) == 0) {
            t = plat::trim(t.substr(0, t.size() - unit.size()));
            scale = s;
            return true;
        }
        return false;
    };
    (void)(strip("mhz", 1e6) || strip("khz", 1e3) || strip("hz", 1));
    if (t.empty() || t.size() > 20)
        return std::nullopt;
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    double hz = v * scale;
    // Results outside 1 kHz to 100 MHz are refused. For example, "0.5" read as MHz is 500 kHz and
    // passes, while "0.0005" is 500 Hz and fails.
    if (!(hz >= 1000 && hz <= 100e6)) // also false for NaN
        return std::nullopt;
    return hz;
}

} // namespace sim
