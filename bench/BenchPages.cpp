// Opening and saving a large source file: the encoding check, the line-end pass and the way
// back, each beside a plain copy of the same bytes measured in the same run.

#include "shell/cFileText.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

/// About 10 MB of BASIC with CR LF line ends; latin adds one Latin-1 byte per line.
std::string makeSource(bool latin) {
    std::string s;
    const std::string line =
        "    MyVar = MyVar + 1  ' counting up" + std::string(latin ? "\xE9" : "");
    while (s.size() < 10u * 1024 * 1024)
        s += line + "\r\n";
    return s;
}

const std::string& source(bool latin) {
    static const std::string utf8 = makeSource(false);
    static const std::string latin1 = makeSource(true);
    return latin ? latin1 : utf8;
}

void BM_CopyBaseline(benchmark::State& state) {
    const std::string& bytes = source(state.range(0) != 0);
    for (auto _ : state) {
        std::string copy = bytes;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeFileText(benchmark::State& state) {
    const std::string& bytes = source(state.range(0) != 0);
    for (auto _ : state) {
        TDecodedText d = DecodeFileText(bytes);
        benchmark::DoNotOptimize(d.Text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeFileText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EncodeFileText(benchmark::State& state) {
    const TDecodedText d = DecodeFileText(source(state.range(0) != 0));
    for (auto _ : state) {
        TTextEncoding enc = d.Encoding;
        std::string bytes = EncodeFileText(d.Text, enc);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.Text.size()));
}
BENCHMARK(BM_EncodeFileText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
