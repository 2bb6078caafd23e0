// The RTF exporter on arbitrary text, whole and a part of it: the document is printable ASCII with
// CR LF, its groups balance and close only at its end, and reading the text back (escapes, tabs,
// paragraph ends, Unicode escapes with surrogate pairs) gives exactly the display text.

#include "ExportFuzzSupport.h"
#include "export/SynExportRTF.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Encodes one code point as one to four UTF-8 bytes; for example 0xE9 gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x29 = 0xA9.
void putUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Only ASCII letters, because a control word's name ends at the first byte that is not one.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The title and font name come from the text itself, so arbitrary bytes also have to be escaped in
// the header.
void check(const TSynTorvex& hl, std::string_view text, const TExportRange& range) {
    TSynExporterRTF ex(hl);
    ex.Title = std::string(text.substr(0, 40));
    ex.FontName = std::string(text.substr(0, 20));
    const std::string out = ex.ExportRange(text, range);

    int depth = 0;
    // In the first pass every byte must be printable ASCII, CR or LF, and a backslash skips its
    // next byte so that escaped braces are not counted. Depth reaching zero before the last three
    // bytes traps, so the document must open with a brace and its outer group may close only in
    // the final closing brace, CR and LF.
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t c = uint8_t(out[i]);
        if (c >= 0x80 || (c < 32 && c != '\r' && c != '\n'))
            __builtin_trap();
        if (c == '\\') {
            ++i;
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth <= 0 && i + 3 < out.size())
            __builtin_trap();
    }
    if (depth != 0)
        __builtin_trap();

    // The body follows the font size of the document's paragraph.
    const size_t fs = out.find("\\pard\\plain\\f0\\fs20\r\n");
    if (fs == std::string::npos || !out.ends_with("}\r\n"))
        __builtin_trap();
    // The offset 21 is the length of the paragraph marker searched for above, and the final 3
    // bytes are the closing brace, CR and LF.
    const std::string_view body = std::string_view(out).substr(fs + 21, out.size() - 3 - (fs + 21));
    std::string read;
    // Holds a pending high surrogate; any byte other than a backslash while one is pending traps,
    // because the low half must follow it at once.
    uint32_t highSurrogate = 0;
    int groups = 0;
    for (size_t i = 0; i < body.size();) {
        const char c = body[i];
        if (c != '\\' && highSurrogate)
            __builtin_trap();
        // Only one group may be open at a time, and its control words are skipped up to the first
        // blank without being read.
        if (c == '{') {
            // A group opens with its control words and a blank.
            if (groups++ != 0)
                __builtin_trap();
            const size_t blank = body.find(' ', i);
            if (blank == std::string_view::npos)
                __builtin_trap();
            i = blank + 1;
        } else if (c == '}') {
            if (--groups != 0)
                __builtin_trap();
            ++i;
        } else if (c == '\r' || c == '\n') {
            ++i; // readers ignore these
        } else if (c != '\\') {
            read += c;
            ++i;
        } else if (i + 1 < body.size() && !isLetter(body[i + 1])) {
            const char e = body[i + 1];
            if (e != '\\' && e != '{' && e != '}')
                __builtin_trap();
            read += e;
            i += 2;
        } else {
            size_t j = i + 1;
            while (j < body.size() && isLetter(body[j]))
                ++j;
            const std::string_view word = body.substr(i + 1, j - i - 1);
            // A tab control word counts only when a blank ends it; without one it falls through to
            // the final trap.
            if (word == "tab" && j < body.size() && body[j] == ' ') {
                read += '\t';
                i = j + 1;
            } else if (word == "par") {
                if (groups != 0)
                    __builtin_trap();
                read += "\r\n";
                i = j;
            } else if (word == "u") {
                size_t k = j;
                if (k < body.size() && body[k] == '-')
                    ++k;
                while (k < body.size() && body[k] >= '0' && body[k] <= '9')
                    ++k;
                // The number must be followed by a question mark, and at least one byte must come
                // between the control word and it.
                if (k >= body.size() || body[k] != '?' || k == j)
                    __builtin_trap();
                const long v = std::strtol(std::string(body.substr(j, k - j)).c_str(), nullptr, 10);
                // The value is a signed 16-bit unit, for example -10179 becomes 65536 - 10179 =
                // 0xD83D, a high surrogate; followed by 0xDE00 it gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                if (v < -32768 || v > 32767)
                    __builtin_trap();
                const uint32_t unit = uint16_t(int16_t(v));
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (highSurrogate)
                        __builtin_trap();
                    highSurrogate = unit;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    if (!highSurrogate)
                        __builtin_trap();
                    putUtf8(read, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                    highSurrogate = 0;
                } else {
                    if (highSurrogate)
                        __builtin_trap();
                    putUtf8(read, unit);
                }
                // Skips the question mark after the number.
                i = k + 1;
            } else {
                __builtin_trap();
            }
        }
    }
    // The body must not end inside a group or between the halves of a surrogate pair.
    if (groups != 0 || highSurrogate)
        __builtin_trap();
    if (read != export_fuzz::expectedText(hl, text, range, false))
        __builtin_trap();
}

} // namespace

// Exports the whole text and then a range chosen from the first byte, just as the HTML check does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSynTorvex hl(&export_fuzz::database());
    const std::string_view text = export_fuzz::setUp(hl, data, size);
    check(hl, text, {});
    check(hl, text, export_fuzz::rangeOf(text, size ? data[0] : 0));
    return 0;
}
