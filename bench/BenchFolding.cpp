// Fold levels of a 100,000-line program beside the highlighter's own scan of the same text:
// folding reads the scanner's tokens, so its cost over the scan is what it adds to colouring.
// BM_FoldLevels over BM_HighlighterScan is the figure that matters (kept under 3).

#include "language/SynHighlighterTORVEX.h"
#include "language/cFoldLevels.h"
#include "language/cSymDatabase.h"

#include "BenchLines.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

const std::string& program() {
    static const std::string text = [] {
        // 21 template lines with For/Next, If/EndIf, Select/EndSelect and a two-line block comment
        // each opened and closed within one copy, repeated by index modulo 21.
        static const char* const kLines[] = {
            "' ---- read the sensor ----",
            "' and show it",
            "Device 16F877A",
            "Dim Counter As Word, Reading As Byte",
            "Main:",
            "    For Counter = 0 To 1000 Step 2",
            "        Reading = ADIn 0 : Total = Total + Reading * 3 / 4",
            "        If Reading > $7F Then High LED Else Low LED",
            "        If Reading = 0 Then",
            "            Print At 1, 1, \"Value: \", Dec5 Reading   ' show it",
            "        ElseIf Reading < 10 Then",
            "            HSerOut [\"T=\", Dec Total, 13, 10]",
            "        EndIf",
            "    Next",
            "    (* a block comment that runs",
            "       over two lines *) GoSub Update",
            "    While Counter < 16 : Inc Counter : Wend",
            "    Select Reading",
            "        Case 1 : Low LED",
            "    EndSelect",
            "    GoTo Main",
        };
        std::string s;
        for (int i = 0; i < 100000; ++i) {
            s += kLines[i % std::size(kLines)];
            s += "\r\n";
        }
        return s;
    }();
    return text;
}

TSymDatabase& database() {
    // Loaded once and shared by both benchmarks; the load result is discarded here.
    static TSymDatabase* db = [] {
        auto* d = new TSymDatabase(TORVEX_DATA_DIR, "");
        (void)d->LoadFile(std::string(TORVEX_DATA_DIR) + "/database.znd");
        return d;
    }();
    return *db;
}

void BM_HighlighterScan(benchmark::State& state) {
    TSynTorvex hl(&database());
    const std::string& text = program();
    for (auto _ : state) {
        int lineNo = 0;
        // The range is carried by hand: each line starts in the state the previous line ended in,
        // so the second line of the block comment is scanned as comment.
        TRangeState range = TRangeState::Normal;
        forEachLine(text, [&](std::string_view line) {
            hl.SetRange(range);
            hl.SetLine(line, lineNo++);
            while (!hl.GetEol()) {
                benchmark::DoNotOptimize(hl.GetTokenKind());
                hl.Next();
            }
            range = hl.GetRange();
        });
    }
    // Items are lines, 100,000 per pass in both benchmarks, so the ratio of their times is the
    // cost of folding over the scan.
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_HighlighterScan)->Unit(benchmark::kMillisecond);

void BM_FoldLevels(benchmark::State& state) {
    TSynTorvex hl(&database());
    const std::string& text = program();
    for (auto _ : state) {
        // Each pass recomputes the levels for the whole text from the start; only the result's
        // data pointer is kept from being optimised away.
        auto levels = FoldLevels(hl, text);
        benchmark::DoNotOptimize(levels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_FoldLevels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
