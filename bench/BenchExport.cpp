// The exporters over a program of 100,000 lines beside the highlighter's scan of the same text
// (the baseline): the scan of every token's kind (the lexer's work for most tokens), the scan
// that also builds every token's display text, then the HTML, RTF and display-spelling exports. The
// HTML export is meant to stay within four times the plain scan.

#include "export/SynExportHTML.h"
#include "export/SynExportRTF.h"
#include "export/SynExportTindral.h"
#include "language/SynHighlighterTORVEX.h"
#include "language/cSymDatabase.h"

#include "BenchLines.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Lines in the generated program; the 19 template lines below repeat in order until this many are
// written.
constexpr int kLines = 100000;

const std::string& program() {
    static const std::string text = [] {
        static const char* const kLines100[] = {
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
        for (int i = 0; i < kLines; ++i) {
            s += kLines100[size_t(i) % std::size(kLines100)];
            s += "\r\n";
        }
        return s;
    }();
    return text;
}

// Shared by all exporters: the shipped keyword database, a list of the document's own names that
// the database reaches through DocumentSymbols, and a highlighter bound to that database.
struct TSetting {
    TSymDatabase db{TORVEX_DATA_DIR, ""};
    TDeclaredNames doc;
    TSynTorvex hl{&db};
    TSetting() {
        db.LoadFile(std::string(TORVEX_DATA_DIR) + "/database.znd");
        db.DocumentSymbols = &doc;
        // The program's variables and labels are entered as identifiers, and PORTB and TRISB as
        // SFRs, so the scans and exports meet them as the document's own names.
        for (const char* n : {"Counter", "Reading", "Total", "LED", "Main", "Update"})
            db.AddDocumentSymbol(n, SymKind::Identifier);
        db.AddDocumentSymbol("PORTB", SymKind::SFR);
        db.AddDocumentSymbol("TRISB", SymKind::SFR);
        hl.SFRAttri->Foreground = Palette::Green;
    }
};

TSetting& setting() {
    // Allocated once and never freed, so the database and highlighter outlive every benchmark; the
    // first call, which loads the database file, happens before any timed loop.
    static TSetting* s = new TSetting;
    return *s;
}

void BM_HighlighterScan(benchmark::State& state) {
    const std::string& text = program();
    // A highlighter of its own over the shared database, constructed outside the timed loop.
    TSynTorvex hl(&setting().db);
    for (auto _ : state) {
        size_t tokens = 0;
        int lineNo = 0;
        // The highlighter carries its range state from one line to the next; resetting it makes
        // every pass start the same way.
        hl.ResetRange();
        forEachLine(text, [&](std::string_view line) {
            hl.SetLine(line, lineNo++);
            while (!hl.GetEol()) {
                // Only the token kind is read, not its text; that is what separates this baseline
                // from the display-text scan below.
                benchmark::DoNotOptimize(hl.GetTokenKind());
                ++tokens;
                hl.Next();
            }
        });
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HighlighterScan)->Unit(benchmark::kMillisecond);

void BM_HighlighterScanDisplayText(benchmark::State& state) {
    const std::string& text = program();
    TSynTorvex hl(&setting().db);
    for (auto _ : state) {
        size_t bytes = 0;
        int lineNo = 0;
        hl.ResetRange();
        forEachLine(text, [&](std::string_view line) {
            hl.SetLine(line, lineNo++);
            while (!hl.GetEol()) {
                // GetToken builds each token's text; summing the sizes keeps that work from being
                // optimised away.
                bytes += hl.GetToken().size();
                hl.Next();
            }
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_HighlighterScanDisplayText)->Unit(benchmark::kMillisecond);

template <class Exporter> void exportBench(benchmark::State& state) {
    const std::string& text = program();
    // The exporter is built once from the shared highlighter, so only ExportText is timed.
    Exporter ex(setting().hl);
    size_t outSize = 0;
    for (auto _ : state) {
        std::string out = ex.ExportText(text);
        outSize = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    // The last export's size in MiB: for example 3,145,728 bytes of output report as 3.0.
    state.counters["out_MB"] = double(outSize) / (1 << 20);
}

void BM_ExportHtml(benchmark::State& state) {
    exportBench<TSynExporterHTML>(state);
}
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond);

void BM_ExportRtf(benchmark::State& state) {
    exportBench<TSynExporterRTF>(state);
}
BENCHMARK(BM_ExportRtf)->Unit(benchmark::kMillisecond);

void BM_ExportDisplaySpelling(benchmark::State& state) {
    exportBench<TSynExporterTindral>(state);
}
BENCHMARK(BM_ExportDisplaySpelling)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
