// The language model's hot paths: the highlighter's token scanner against a plain line split
// of the same 10 MB of BASIC (a zero-copy split, and the programs' own splitter that copies
// each line), the scanner over a program with far more names than it remembers, loading the
// shipped keyword database, and symbol-table lookups.

#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"
#include "platform/TextUtil.h"

#include "BenchLines.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// 19 template lines repeated until the text holds at least 10u << 20 = 10,485,760 bytes; the final
// line may take it a little past that, and the reserve spares most regrowth on the way.
const std::string& basicText() {
    static const std::string text = [] {
        static const char* const kLines[] = {
            "' ---- main loop: read the sensor and show it ----",
            "Device 16F877A",
            "Xtal = 20",
            "Declare LCD_DTPin PORTB.4",
            "Dim Counter As Word, Reading As Byte, Total As Dword",
            "Symbol LED = PORTB.0",
            "Main:",
            "    For Counter = 0 To 1000 Step 2",
            "        Reading = ADIn 0 : Total = Total + Reading * 3 / 4",
            "        If Reading > $7F Then High LED Else Low LED",
            "        Print At 1, 1, \"Value: \", Dec5 Reading, \" mV\"   ' show it",
            "        HSerOut [\"T=\", Dec Total, 13, 10]",
            "    Next",
            "    @ movlw 0x55 ; assembler line",
            "    TRISB = %00001111 : PORTB = 0",
            "    (* a block comment that runs",
            "       over two lines *) GoSub Update",
            "    While Counter < 16F877 : Inc Counter : Wend",
            "    GoTo Main",
        };
        std::string s;
        s.reserve(10u << 20);
        size_t i = 0;
        while (s.size() < (10u << 20)) {
            s += kLines[i % std::size(kLines)];
            s += "\r\n";
            ++i;
        }
        return s;
    }();
    return text;
}

// Never freed and shared by every benchmark below; the load result is not checked here, while
// BM_LoadShippedDatabase checks it.
TSymDatabase& shippedDatabase() {
    static TSymDatabase* db = [] {
        auto* d = new TSymDatabase(TORVEX_DATA_DIR, "");
        d->LoadFile(std::string(TORVEX_DATA_DIR) + "/database.znd");
        return d;
    }();
    return *db;
}

// forEachLine passes views into the text, so this split copies nothing; DoNotOptimize on each
// line's pointer keeps the callback from being removed.
void BM_LineSplit(benchmark::State& state) {
    const std::string& text = basicText();
    for (auto _ : state) {
        size_t lines = 0;
        forEachLine(text, [&](std::string_view line) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LineSplit)->Unit(benchmark::kMillisecond);

// The same split with the programs' own line splitter, which copies each line out.
void BM_LineSplitCopy(benchmark::State& state) {
    const std::string& text = basicText();
    // The returned vector of line copies is built and destroyed in every iteration, so its
    // allocations are part of the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::splitLines(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LineSplitCopy)->Unit(benchmark::kMillisecond);

void BM_TokenScan(benchmark::State& state) {
    const std::string& text = basicText();
    TSymDatabase& db = shippedDatabase();
    // doc lives only for this benchmark; DocumentSymbols is reset to null before it goes out of
    // scope, so the shared database is not left pointing at it for the benchmarks that follow.
    TDeclaredNames doc;
    db.DocumentSymbols = &doc;
    for (const char* n : {"Counter", "Reading", "Total", "LED", "Main", "Update"})
        db.AddDocumentSymbol(n, SymKind::Identifier);
    db.AddDocumentSymbol("PORTB", SymKind::SFR);
    db.AddDocumentSymbol("TRISB", SymKind::SFR);
    TSynTorvex hl(&db);
    for (auto _ : state) {
        size_t tokens = 0;
        int lineNo = 0;
        // Resetting the range each pass keeps a state left at the end of one pass from changing
        // the next.
        hl.ResetRange();
        forEachLine(text, [&](std::string_view line) {
            hl.SetLine(line, lineNo++);
            while (!hl.GetEol()) {
                benchmark::DoNotOptimize(hl.GetTokenKind());
                ++tokens;
                hl.Next();
            }
        });
        benchmark::DoNotOptimize(tokens);
    }
    db.DocumentSymbols = nullptr;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenScan)->Unit(benchmark::kMillisecond);

// The same scan over 10 MB that names 20,000 different variables: far more words than the
// scanner remembers, so that most are looked up in the tables.
void BM_TokenScanManyNames(benchmark::State& state) {
    // Built once on first use; x always starts at 1, so the text is the same in every run, and
    // each name is Value0 to Value19999.
    static const std::string text = [] {
        std::string s;
        s.reserve(10u << 20);
        uint32_t x = 1;
        auto name = [&x] {
            x = x * 1103515245u + 12345u;
            return "Value" + std::to_string((x >> 8) % 20000);
        };
        while (s.size() < (10u << 20)) {
            // Three names per line, each drawn afresh, so neighbouring lines seldom repeat a word.
            s += "    " + name() + " = " + name() + " + " + name() + " * 2 ' update\r\n";
        }
        return s;
    }();
    TSymDatabase& db = shippedDatabase();
    // No document names are added here, so the Value names are not among the document's own names.
    TSynTorvex hl(&db);
    for (auto _ : state) {
        size_t tokens = 0;
        hl.ResetRange();
        forEachLine(text, [&](std::string_view line) {
            hl.SetLine(line, 0);
            while (!hl.GetEol()) {
                benchmark::DoNotOptimize(hl.GetTokenKind());
                ++tokens;
                hl.Next();
            }
        });
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TokenScanManyNames)->Unit(benchmark::kMillisecond);

void BM_LoadShippedDatabase(benchmark::State& state) {
    const std::string path = std::string(TORVEX_DATA_DIR) + "/database.znd";
    for (auto _ : state) {
        // A fresh database each iteration, so every load starts empty; looking up "print" keeps
        // the loaded table from being optimised away.
        TSymDatabase db(TORVEX_DATA_DIR, "");
        if (!db.LoadFile(path))
            state.SkipWithError("database.znd did not load");
        benchmark::DoNotOptimize(db.Keywords.Find("print"));
    }
}
BENCHMARK(BM_LoadShippedDatabase)->Unit(benchmark::kMicrosecond);

void BM_SymTableFindPresent(benchmark::State& state) {
    const TSymTable& t = shippedDatabase().Keywords;
    static const char* const kNames[] = {"PRINT", "movlw", "HSerOut", "16F877A", "lcd_dtpin"};
    size_t i = 0;
    for (auto _ : state) {
        // The five names are used in turn (i % 5), so consecutive lookups never repeat a name: the
        // 1st and 6th lookups both ask for "PRINT".
        benchmark::DoNotOptimize(t.Find(kNames[i++ % std::size(kNames)]));
    }
}
BENCHMARK(BM_SymTableFindPresent);

void BM_SymTableFindAbsent(benchmark::State& state) {
    const TSymTable& t = shippedDatabase().Keywords;
    // Names from the sample programs, looked up in the keyword table; the benchmark name takes
    // them as misses.
    static const char* const kNames[] = {"Counter", "Reading", "MyVariable", "x", "Total_2"};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.Find(kNames[i++ % std::size(kNames)]));
    }
}
BENCHMARK(BM_SymTableFindAbsent);

} // namespace

BENCHMARK_MAIN();
