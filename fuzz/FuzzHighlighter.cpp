// The highlighter's token scanner on arbitrary lines: tokens must cover each line without gaps
// or overlaps, every display text must be as long as its token, and scanning must end.

#include "language/SynHighlighterTORVEX.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

TSymDatabase& database() {
    static TSymDatabase* db = [] {
        auto* d = new TSymDatabase("", "");
        d->LoadText(
            "DATABASE KEY (\"Print\", \"$define\", \"asm\") HIGHLIGHTER = Keyword ENDKEY\r\n"
            "KEY (\"16F877A\", \"16LF877\") HIGHLIGHTER = KeywordDevice ENDKEY\r\n"
            "KEY (\"Tblrd*+\") HIGHLIGHTER = KeywordAsm DEVICECORE = [DC16] ENDKEY\r\n"
            "END DATABASE\r\n");
        return d;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSymDatabase& db = database();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the settings the display text depends on.
    uint8_t mode = size ? data[0] : 0;
    db.SymbolFormat = mode & 3;
    db.SymbolAutoChange = (mode & 4) != 0;
    db.Core = (mode >> 3) % 3;
    if (size)
        text.remove_prefix(1);

    TSynTorvex hl(&db);
    hl.ResetRange();
    size_t start = 0;
    int lineNo = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(start, end - start);
        hl.SetLine(line, lineNo++);
        int expected = 0;
        size_t guard = 0;
        while (!hl.GetEol()) {
            if (hl.GetTokenPos() != expected || hl.GetTokenLength() <= 0)
                __builtin_trap();
            if (hl.GetToken().size() != size_t(hl.GetTokenLength()))
                __builtin_trap();
            if (!hl.GetTokenAttribute())
                __builtin_trap();
            expected = hl.GetTokenPos() + hl.GetTokenLength();
            hl.Next();
            if (++guard > line.size() + 1)
                __builtin_trap();
        }
        if (size_t(expected) != line.size())
            __builtin_trap();
        if (end >= text.size())
            break;
        start = end;
    }
    return 0;
}
