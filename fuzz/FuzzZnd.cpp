// The ".znd" reader on arbitrary bytes: the grammar must end, and whatever it hands over must
// go into the keyword table and be found again.

#include "language/SymDatabaseParse.h"
#include "language/cSymDatabase.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    TSymDatabase db("", "");
    bool ok = db.LoadText(text);
    if (ok != db.LastErrors().empty())
        __builtin_trap();

    // Every keyword handed over must be findable under any letter case.
    TSymDatabaseParse p;
    bool missing = false;
    p.OnKeyword = [&](std::unique_ptr<TSymDatabaseItem> item) {
        if (!db.FindSymbol(item->Name))
            missing = true;
        if (item->Hint.size() > 510 || item->HelpFile.size() > 510)
            __builtin_trap();
    };
    p.SourceStream() = text;
    p.Parse();
    if (missing)
        __builtin_trap();
    for (const auto& e : p.Errors())
        if (p.ErrorMessage(e).empty())
            __builtin_trap();
    return 0;
}
