// Reading settings-sized INI files and splitting text into lines.

#include "platform/IniFile.h"
#include "platform/TextUtil.h"

#include <benchmark/benchmark.h>
#include <string>

// Builds sections of numbered keys with CR LF ends; for example, 10 sections of 20 keys give 10
// headers and 200 lines such as "Key3=value 3".
static std::string makeIni(int sections, int keys) {
    std::string s;
    for (int i = 0; i < sections; ++i) {
        s += "[Section" + std::to_string(i) + "]\r\n";
        for (int k = 0; k < keys; ++k)
            s += "Key" + std::to_string(k) + "=value " + std::to_string(k) + "\r\n";
    }
    return s;
}

static void BM_IniLoad(benchmark::State& state) {
    std::string text = makeIni(static_cast<int>(state.range(0)), 20);
    for (auto _ : state) {
        // A new TIniFile is made on each pass, so every load starts empty. Reading Section1/Key5,
        // which exists at both sizes, keeps the loaded result in use.
        TIniFile ini;
        ini.LoadFromBytes(text);
        benchmark::DoNotOptimize(ini.ReadString("Section1", "Key5", ""));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_IniLoad)->Arg(10)->Arg(100);

static void BM_SplitLines(benchmark::State& state) {
    std::string text;
    // 100,000 CR LF lines, each different because of its number.
    for (int i = 0; i < 100000; ++i)
        text += "    PORTB.0 = 1 ' line " + std::to_string(i) + "\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::splitLines(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitLines);

BENCHMARK_MAIN();
