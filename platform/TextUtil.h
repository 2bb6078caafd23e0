#pragma once
// Byte-string helpers shared by every unit: ASCII case folding, trimming, the text-to-integer
// rule of both programs, and line splitting for 8-bit text files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

/// ASCII-only case folding: bytes outside A-Z / a-z are left alone.
char asciiLower(char c);
char asciiUpper(char c);
std::string toLowerAscii(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
/// Case-insensitive search; returns npos when absent.
size_t ifind(std::string_view hay, std::string_view needle, size_t from = 0);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::string_view s, std::string_view suffix);

/// Trims blanks and control characters (bytes <= 32) at both ends, as the toolkit's Trim does.
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

/// The value of a hexadecimal digit in either case, or -1 for any other character.
int hexDigitValue(char c);

/// The text-to-integer rule: leading blanks skipped, optional sign, then decimal digits, or
/// hexadecimal digits after "$", "x" or "0x" (either case). Anything else fails.
std::optional<int64_t> parseInteger(std::string_view s);
/// parseInteger, falling back to def when the text does not convert or does not fit 32 bits.
int32_t StrToIntDef(std::string_view s, int32_t def);

/// Splits 8-bit text into lines on CR LF, LF or a lone CR. A final line end does not add an
/// empty line; text after the last line end is a line of its own.
std::vector<std::string> splitLines(std::string_view text);
/// Joins lines, each followed by CR LF (the layout of every text file the programs write).
std::string joinLinesCRLF(const std::vector<std::string>& lines);

/// Splits on a single separator character, keeping empty fields.
std::vector<std::string> splitOn(std::string_view s, char sep);

bool isValidUtf8(std::string_view s);
/// Latin-1 bytes to UTF-8 and back (the latter fails on code points above 255).
std::string latin1ToUtf8(std::string_view s);
std::optional<std::string> utf8ToLatin1(std::string_view s);

} // namespace plat
