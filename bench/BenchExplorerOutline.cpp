// The outline parse of a generated 50,000-line source beside a plain line-splitting scan of the
// same bytes in the same run (the floor any line-based reader pays), and the work the
// user-interface thread does when it takes a finished parse over.

#include "explorer/Tindral.h"
#include "explorer/cCocoThread.h"
#include "explorer/cExplorer.h"
#include "language/cSymDatabase.h"
#include "platform/TextUtil.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kLines = 50000;

std::string line(int i) {
    const std::string n = std::to_string(i);
    switch (i % 10) {
    case 0:
        return "DIM Var_" + n + " AS BYTE";
    case 1:
        return "SYMBOL Const_" + n + " = " + n + " * 2 ' a constant";
    case 2:
        return "Label_" + n + ":";
    case 3:
        return "    PORTB." + std::to_string(i % 8) + " = 1 ' set the pin";
    case 4:
        return "    DelayMS " + n;
    case 5:
        return "    If Var_" + std::to_string(i - 5) + " > 10 Then GoSub Label_" +
               std::to_string(i - 3);
    case 6:
        return "(* a block comment";
    case 7:
        return "   spanning lines *) Print \"text " + n + "\"";
    case 8:
        return "DIM Alias_" + n + " AS Var_" + std::to_string(i - 8) + ".LOWBYTE";
    default:
        return "    Var_" + std::to_string(i - 9) + " = Var_" + std::to_string(i - 9) + " + 1";
    }
}

const std::string& source() {
    static const std::string text = [] {
        std::string t = "DEVICE 16F877\r\nXTAL = 20\r\n";
        for (int i = 2; i < kLines; ++i)
            t += line(i) + "\r\n";
        return t;
    }();
    return text;
}

void BM_LineSplitScan(benchmark::State& state) {
    const std::string& text = source();
    for (auto _ : state) {
        std::vector<std::string> lines = plat::splitLines(text);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LineSplitScan)->Unit(benchmark::kMillisecond);

// The parser alone with its reports counted.
void BM_TindralReports(benchmark::State& state) {
    const std::string& text = source();
    for (auto _ : state) {
        TTindral parser;
        int reports = 0;
        auto count = [&reports](const std::string&, int) { ++reports; };
        parser.OnVariable = [&reports](const std::string&, const std::string&, int, bool) {
            ++reports;
        };
        parser.OnConstant = count;
        parser.OnLabel = count;
        parser.OnAssign = count;
        parser.OnAlias = [&reports](const std::string&, const std::string&, int,
                                    const std::string&) { ++reports; };
        parser.SourceStream() = text;
        parser.Parse();
        benchmark::DoNotOptimize(reports);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TindralReports)->Unit(benchmark::kMillisecond);

// What the parse thread does: a fresh model from the text (line ends normalised, every report
// into the model, finishing steps), without device files.
void BM_OutlineParse(benchmark::State& state) {
    TParseRequest request;
    request.FileName = "/bench/main.bas";
    request.Text = source();
    for (auto _ : state) {
        TExplorer model(request.Defaults);
        RunOutlineParse(request, model);
        benchmark::DoNotOptimize(model.Root().ChildCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source().size()));
}
BENCHMARK(BM_OutlineParse)->Unit(benchmark::kMillisecond);

// What the user-interface thread does with a finished parse: take the model over and hand the
// declared names to the symbol database.
void BM_TakeOverAndPublish(benchmark::State& state) {
    TParseRequest request;
    request.FileName = "/bench/main.bas";
    request.Text = source();
    TSymDatabase db("/nonexistent-bench-app", "");
    TDeclaredNames names;
    db.DocumentSymbols = &names;
    TExplorer document;
    for (auto _ : state) {
        state.PauseTiming();
        TExplorer parsed(request.Defaults);
        RunOutlineParse(request, parsed);
        parsed.ReleaseIndex(); // as the parse thread does
        state.ResumeTiming();
        document.TakeFrom(parsed);
        document.PublishSymbols(db);
    }
}
BENCHMARK(BM_TakeOverAndPublish)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
