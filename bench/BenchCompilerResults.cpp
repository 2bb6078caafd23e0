// Reading a results file with many messages, beside splitting the same text into lines (the
// least any reader has to do).

#include "compiler/cCompilerResults.h"
#include "platform/TextUtil.h"

#include <benchmark/benchmark.h>
#include <string>

// Builds a results text: an "ERROR" line, then one message per line numbered from 1, where i % 3
// == 0 makes a warning and the rest are errors, so 100 messages give 34 warnings and 66 errors,
// all ending in CRLF.
static std::string makeResults(int messages) {
    std::string s = "ERROR\r\n";
    for (int i = 0; i < messages; ++i) {
        const std::string n = std::to_string(i + 1);
        s += i % 3 == 0 ? "Warning at Line [" + n + "] In file [/home/user/work/lcd.inc] Unused\r\n"
                        : "Error at Line [" + n +
                              "] In file [/home/user/work/main.bas] *** Syntax error! ***\r\n";
    }
    return s;
}

static void BM_SplitResultsLines(benchmark::State& state) {
    std::string text = makeResults(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::splitLines(text));
    // Bytes count the whole generated text once per iteration, so both benchmarks report
    // throughput over the same input.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitResultsLines)->Arg(100)->Arg(10000);

static void BM_ParseResults(benchmark::State& state) {
    std::string text = makeResults(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh TCompilerResults each iteration, so every parse starts from an empty list.
        TCompilerResults r;
        r.ParseResults(text);
        benchmark::DoNotOptimize(r.Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseResults)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
