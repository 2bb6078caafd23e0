#include "compiler/cLexer.h"

#include "platform/TextUtil.h"

#include <cctype>
#include <cstdlib>

namespace tvc {

namespace {

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The first word of a line, for recognising ASM and ENDASM lines.
std::string firstWordUpper(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    size_t s = i;
    while (i < text.size() && isIdentChar(text[i]))
        ++i;
    return plat::toUpperAscii(text.substr(s, i - s));
}

constexpr int64_t kNumberLimit = int64_t(1) << 40;

std::string hexCode(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(size_t(digits), '0');
    for (int d = digits - 1; d >= 0; --d, value >>= 4)
        s[size_t(d)] = kDigits[value & 0xF];
    return s;
}

struct TUnexpectedChar {
    std::string shown;
    size_t length = 1;
};

/// How a character no token starts with is named in a message: the character itself with its
/// code, so that a person can find it. A valid UTF-8 sequence is one character (U+ code);
/// any other byte above 0x7F is read as Latin-1, as the environment shows such files; a
/// control character has only its code. Messages are written as UTF-8.
TUnexpectedChar describeUnexpected(std::string_view rest) {
    const auto b0 = static_cast<unsigned char>(rest[0]);
    if (b0 < 0x80) {
        if (std::isprint(b0))
            return {"'" + std::string(1, char(b0)) + "'", 1};
        return {"0x" + hexCode(b0, 2), 1};
    }
    // The length and the smallest code of a UTF-8 sequence by its first byte.
    size_t n = 0;
    unsigned code = 0, least = 0;
    if ((b0 & 0xE0) == 0xC0)
        n = 2, code = b0 & 0x1F, least = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        n = 3, code = b0 & 0x0F, least = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        n = 4, code = b0 & 0x07, least = 0x10000;
    bool utf8 = n > 0 && rest.size() >= n;
    for (size_t k = 1; utf8 && k < n; ++k) {
        const auto b = static_cast<unsigned char>(rest[k]);
        utf8 = (b & 0xC0) == 0x80;
        code = (code << 6) | (b & 0x3F);
    }
    if (utf8 && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        return {"'" + std::string(rest.substr(0, n)) + "' (U+" +
                    hexCode(code, code > 0xFFFF ? 6 : 4) + ")",
                n};
    // Latin-1: the byte is the character's code; written out as UTF-8.
    std::string latin1{char(0xC0 | (b0 >> 6)), char(0x80 | (b0 & 0x3F))};
    if (b0 < 0xA0)
        return {"0x" + hexCode(b0, 2), 1}; // the control characters of Latin-1
    return {"'" + latin1 + "' (0x" + hexCode(b0, 2) + ")", 1};
}

} // namespace

bool TToken::isWord(std::string_view kw) const {
    return kind == TTok::Ident && plat::iequals(text, kw);
}

void TLexer::tokenizeLine(const TSourceLine& line, std::vector<TToken>& out, TDiagnostics& diags) {
    std::string_view s = line.text;
    size_t i = 0;
    bool first = true;
    auto push = [&](TToken t, size_t col) {
        t.pos = line.pos;
        t.col = static_cast<int>(col);
        t.firstOnLine = first;
        t.lineFollowedByFile = line.followedByFile;
        first = false;
        out.push_back(std::move(t));
    };
    while (i < s.size()) {
        if (m_inBlockComment) {
            size_t end = s.find("*)", i);
            if (end == std::string_view::npos)
                return;
            i = end + 2;
            m_inBlockComment = false;
            continue;
        }
        char c = s[i];
        if (isBlank(c) || c == 0) {
            ++i;
            continue;
        }
        if (c == '\'' || c == ';')
            return;
        if (c == '(' && i + 1 < s.size() && s[i + 1] == '*') {
            m_inBlockComment = true;
            i += 2;
            continue;
        }
        size_t start = i;
        if (isIdentStart(c)) {
            while (i < s.size() && isIdentChar(s[i]))
                ++i;
            TToken t;
            t.kind = TTok::Ident;
            t.text = std::string(s.substr(start, i - start));
            if (t.isWord("REM"))
                return;
            push(std::move(t), start);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            int64_t v = 0;
            bool tooBig = false;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                if (!tooBig)
                    v = v * 10 + (s[i] - '0');
                if (v > kNumberLimit)
                    tooBig = true;
                ++i;
            }
            TToken t;
            if (i < s.size() && isIdentStart(s[i])) {
                // 16F877A: a device name, or a malformed number.
                while (i < s.size() && isIdentChar(s[i]))
                    ++i;
                t.kind = TTok::NumWord;
            } else if (i + 1 < s.size() && s[i] == '.' &&
                       std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                    ++i;
                t.kind = TTok::Float;
                t.fvalue = std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
            } else {
                t.kind = TTok::Number;
                t.value = v;
            }
            t.text = std::string(s.substr(start, i - start));
            if (tooBig && t.kind == TTok::Number)
                diags.error(line.pos, "The number " + t.text + " is too large");
            push(std::move(t), start);
            continue;
        }
        if (c == '$' || c == '%') {
            const bool hex = c == '$';
            ++i;
            int64_t v = 0;
            size_t digits = 0;
            bool tooBig = false;
            while (i < s.size()) {
                char d = s[i];
                int dv;
                if (hex && std::isxdigit(static_cast<unsigned char>(d)))
                    dv = std::isdigit(static_cast<unsigned char>(d))
                             ? d - '0'
                             : (std::toupper(static_cast<unsigned char>(d)) - 'A' + 10);
                else if (!hex && (d == '0' || d == '1'))
                    dv = d - '0';
                else
                    break;
                if (!tooBig)
                    v = v * (hex ? 16 : 2) + dv;
                if (v > kNumberLimit)
                    tooBig = true;
                ++digits;
                ++i;
            }
            if (digits == 0 || (i < s.size() && isIdentChar(s[i]))) {
                while (i < s.size() && isIdentChar(s[i]))
                    ++i;
                diags.error(line.pos, "Invalid number " + std::string(s.substr(start, i - start)));
                continue;
            }
            TToken t;
            t.kind = TTok::Number;
            t.value = v;
            t.text = std::string(s.substr(start, i - start));
            if (tooBig)
                diags.error(line.pos, "The number " + t.text + " is too large");
            push(std::move(t), start);
            continue;
        }
        if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        value.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value.push_back(s[i++]);
            }
            if (!closed)
                diags.error(line.pos, "A string is not closed with a double quote");
            TToken t;
            t.kind = TTok::String;
            t.text = std::move(value);
            push(std::move(t), start);
            continue;
        }
        static constexpr std::string_view twoChar[] = {"//", "<<", ">>", "<=", ">=", "<>"};
        std::string op;
        for (auto tc : twoChar)
            if (s.substr(i, 2) == tc)
                op = std::string(tc);
        if (op.empty() && std::string_view("+-*/&|^~=<>()[],.:@").find(c) != std::string_view::npos)
            op = std::string(1, c);
        if (op.empty()) {
            const TUnexpectedChar u = describeUnexpected(s.substr(i));
            diags.error(line.pos, "Unexpected character " + u.shown);
            i += u.length;
            continue;
        }
        i += op.size();
        TToken t;
        t.kind = TTok::Op;
        t.text = std::move(op);
        push(std::move(t), start);
    }
}

std::vector<TToken> TLexer::tokenize(const std::vector<TSourceLine>& lines, TDiagnostics& diags) {
    std::vector<TToken> out;
    m_inBlockComment = false;
    bool inAsm = false;
    TSourcePos asmStart;
    auto eol = [&](const TSourceLine& l) {
        TToken t;
        t.kind = TTok::Eol;
        t.pos = l.pos;
        t.lineFollowedByFile = l.followedByFile;
        out.push_back(std::move(t));
    };
    for (const auto& line : lines) {
        if (inAsm) {
            if (firstWordUpper(line.text) == "ENDASM") {
                inAsm = false;
                TToken t;
                t.kind = TTok::Ident;
                t.text = "ENDASM";
                t.pos = line.pos;
                t.firstOnLine = true;
                out.push_back(std::move(t));
            } else {
                TToken t;
                t.kind = TTok::RawAsm;
                t.text = line.text;
                t.pos = line.pos;
                t.firstOnLine = true;
                out.push_back(std::move(t));
            }
            eol(line);
            continue;
        }
        if (!m_inBlockComment) {
            std::string_view text = line.text;
            size_t i = 0;
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i < text.size() && text[i] == '@') {
                TToken t;
                t.kind = TTok::RawAsm;
                t.text = std::string(text.substr(i + 1));
                t.pos = line.pos;
                t.firstOnLine = true;
                out.push_back(std::move(t));
                eol(line);
                continue;
            }
        }
        size_t before = out.size();
        tokenizeLine(line, out, diags);
        if (out.size() == before + 1 && out.back().isWord("ASM")) {
            inAsm = true;
            asmStart = line.pos;
        }
        eol(line);
    }
    if (inAsm)
        diags.error(asmStart, "ASM without ENDASM");
    TToken end;
    end.kind = TTok::End;
    if (!lines.empty())
        end.pos = lines.back().pos;
    out.push_back(std::move(end));
    return out;
}

} // namespace tvc
