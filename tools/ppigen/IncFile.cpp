#include "tools/ppigen/IncFile.h"

#include "platform/TextUtil.h"

#include <cctype>

namespace {

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::optional<uint32_t> digitsInRadix(std::string_view s, unsigned radix) {
    if (s.empty() || s.size() > 10)
        return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'z')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'Z')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (d >= radix)
            return std::nullopt;
        v = v * radix + d;
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

// A token of the line: the text up to the next blank or comment.
std::string_view nextWord(std::string_view& rest) {
    rest = plat::trimView(rest);
    size_t n = 0;
    while (n < rest.size() && static_cast<unsigned char>(rest[n]) > ' ' && rest[n] != ';')
        ++n;
    std::string_view w = rest.substr(0, n);
    rest.remove_prefix(n);
    return w;
}

enum class Block { None, Registers, Bits };

} // namespace

std::optional<uint32_t> parseAsmNumber(std::string_view text) {
    std::string_view s = plat::trimView(text);
    if (s.size() >= 3 && s[1] == '\'' && s.back() == '\'') {
        std::string_view body = s.substr(2, s.size() - 3);
        switch (plat::asciiUpper(s[0])) {
        case 'H':
            return digitsInRadix(body, 16);
        case 'D':
            return digitsInRadix(body, 10);
        case 'B':
            return digitsInRadix(body, 2);
        case 'O':
            return digitsInRadix(body, 8);
        default:
            return std::nullopt;
        }
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        return digitsInRadix(s.substr(2), 16);
    if (s.size() > 1 && s[0] == '.')
        return digitsInRadix(s.substr(1), 10);
    if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H'))
        return digitsInRadix(s.substr(0, s.size() - 1), 16);
    return digitsInRadix(s, 16);
}

TIncFile parseIncFile(std::string_view text) {
    TIncFile inc;
    Block block = Block::None;
    std::string bitsOf;
    for (const std::string& line : plat::splitLines(text)) {
        std::string_view t = plat::trimView(line);
        if (t.starts_with(";")) {
            // Block headings look like ";----- STATUS Bits ----" or ";----- Register Files --";
            // the bank sub-headings (";-----Bank1----") stay inside the register block.
            std::string_view h = t;
            while (!h.empty() && (h.front() == ';' || h.front() == '-'))
                h.remove_prefix(1);
            if (t.starts_with(";=====")) {
                if (block == Block::Bits)
                    block = Block::None;
                continue;
            }
            if (!t.starts_with(";-----") || h.empty() || h.front() != ' ')
                continue;
            std::string_view rest = h;
            std::string_view first = nextWord(rest);
            std::string_view second = nextWord(rest);
            if (plat::iequals(first, "Register") && plat::iequals(second, "Files")) {
                block = Block::Registers;
            } else if (plat::iequals(second, "Bits") && !first.empty()) {
                block = Block::Bits;
                bitsOf = std::string(first);
            } else {
                block = Block::None;
            }
            continue;
        }
        std::string_view rest = t;
        std::string_view name = nextWord(rest);
        if (plat::iequals(name, "IFNDEF")) {
            std::string_view sym = nextWord(rest);
            if (inc.Processor.empty() && sym.starts_with("__") && sym.size() > 2)
                inc.Processor = plat::toUpperAscii(sym.substr(2));
            continue;
        }
        if (plat::iequals(name, "__MAXRAM")) {
            if (auto v = parseAsmNumber(nextWord(rest)))
                inc.MaxRam = *v;
            continue;
        }
        if (block == Block::None || name.empty() || !isIdentStart(name[0]))
            continue;
        bool ident = true;
        for (char c : name)
            ident = ident && isIdentChar(c);
        if (!ident || !plat::iequals(nextWord(rest), "EQU"))
            continue;
        auto value = parseAsmNumber(nextWord(rest));
        if (!value) {
            ++inc.UnreadEquates;
            continue;
        }
        if (block == Block::Registers)
            inc.Registers.push_back({std::string(name), *value});
        else
            inc.Bits.push_back({std::string(name), bitsOf, *value});
    }
    return inc;
}
