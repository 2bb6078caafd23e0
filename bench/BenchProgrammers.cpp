// Building a programmer's arguments from its template, beside splitting the same template on
// blanks (the least any builder has to do); and checking a large Intel HEX file, beside
// splitting it into lines.

#include "platform/TextUtil.h"
#include "programmers/cProgrammers.h"
#include "tools/znloader/cIntelHex.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

// The template mixes $name$ macros, a quoted argument that holds a macro, and a bracketed tail, so
// the builder meets each kind of part it handles.
static const char* kTemplate =
    "-PPIC$target-device$ -F$long-hex-filename$ -M -R -J \"-Y$asm-filename$\" [alt+P, ctrl+W]";

static void BM_SplitTemplateOnBlanks(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::splitOn(kTemplate, ' '));
}
BENCHMARK(BM_SplitTemplateOnBlanks);

// Each pass takes the whole route: SplitParams on the template, splitting its Command into
// arguments, then expanding the macros with v. The hex and asm paths contain a blank.
static void BM_BuildArguments(benchmark::State& state) {
    TMacroValues v;
    v.TargetDevice = "16F877A";
    v.HexFile = "/home/user/My Projects/blink/blink.hex";
    v.AsmFile = "/home/user/My Projects/blink/blink.ASM";
    for (auto _ : state) {
        const TParamParts parts = TProgrammer::SplitParams(kTemplate);
        benchmark::DoNotOptimize(ExpandTemplateArguments(SplitTemplateArguments(parts.Command), v));
    }
}
BENCHMARK(BM_BuildArguments);

/// A HEX file of the given number of 16-byte data records.
static std::string makeHex(int records) {
    std::string s;
    // A record is ':', 2 count, 4 address, 2 type, 32 data and 2 checksum characters plus CR LF,
    // 45 in all, so 64 bytes hold it with its terminator.
    char line[64];
    for (int r = 0; r < records; ++r) {
        // Record r starts at r * 16, kept to 16 bits; 4096 records end at 0xFFF0, so neither
        // argument wraps.
        const unsigned addr = unsigned(r * 16) & 0xFFFF;
        // The checksum sum starts with the count byte 0x10 and both address bytes; record type 00
        // adds nothing.
        unsigned sum = 16 + (addr >> 8) + (addr & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04X00", addr);
        for (int i = 0; i < 16; ++i) {
            const unsigned b = unsigned(r + i) & 0xFF;
            sum += b;
            n += std::snprintf(line + n, sizeof line - size_t(n), "%02X", b);
        }
        // Two's complement of the sum's low byte. For r = 1: 16 + 0x00 + 0x10 = 32, plus data
        // bytes 1 to 16 (136) gives 168 = 0xA8, so the checksum is 0x58. The outer mask turns
        // 0x100 into 00.
        std::snprintf(line + n, sizeof line - size_t(n), "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        s += line;
    }
    // The end-of-file record closes the file.
    return s + ":00000001FF\r\n";
}

static void BM_SplitHexLines(benchmark::State& state) {
    const std::string text = makeHex(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::splitLines(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SplitHexLines)->Arg(512)->Arg(4096);

static void BM_CheckIntelHex(benchmark::State& state) {
    const std::string text = makeHex(int(state.range(0)));
    // The file is checked once before timing, so a generator fault is reported instead of timing
    // the rejection path.
    if (!CheckIntelHex(text).Valid)
        state.SkipWithError("the generated HEX file is not valid");
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckIntelHex(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CheckIntelHex)->Arg(512)->Arg(4096);

BENCHMARK_MAIN();
