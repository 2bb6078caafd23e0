// The front end's include merge on a generated project of 500 include files and 200,000 lines,
// beside reading the same files whole in the same run (the floor any merge has to pay). File
// numbers are 8-bit, so one program merges at most 255 files: the project holds two programs of
// 250 include files each, and one merge run merges both.

#include "frontend/Global_functions.h"
#include "frontend/IncludeFiles.h"
#include "platform/FileUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Programs = 2;
constexpr int GroupsPerProgram = 50; // included by each source
constexpr int LeavesPerGroup = 4;    // included by each group: 500 include files in all
constexpr int LinesPerInclude = 399;
// Each leaf has 399 lines; each group has 4 INCLUDE lines plus code up to 399; each source has a
// DEVICE line, 50 INCLUDE lines and code up to 250, so 100 groups and 400 leaves are the 500
// include files, 250 per program.
constexpr int SourceLines = 250; // 500 * 399 + 2 * 250 = 200,000 lines

// Five line shapes chosen by i % 5, with the file and line numbers in the names: codeLine(3, 7)
// has 7 % 5 == 2 and gives "    DELAYMS 107".
std::string codeLine(int file, int i) {
    switch (i % 5) {
    case 0:
        return "DIM VAR_" + std::to_string(file) + "_" + std::to_string(i) + " AS BYTE";
    case 1:
        return "    PORTB." + std::to_string(i % 8) + " = 1 ' set the pin, line " +
               std::to_string(i);
    case 2:
        return "    DELAYMS " + std::to_string(100 + i);
    case 3:
        return "    IF VAR_" + std::to_string(file) + " > 10 THEN GOSUB LABEL_" + std::to_string(i);
    default:
        return "LABEL_" + std::to_string(file) + "_" + std::to_string(i) + ":";
    }
}

/// The generated project, on disk for the whole run.
struct Project {
    std::string folder;
    std::vector<std::string> sources;
    std::vector<std::string> files;

    // Program 0 includes groups 0 to 49 and program 1 groups 50 to 99; lines starts at 1 for the
    // DEVICE line and counts each INCLUDE before code fills the source up to SourceLines.
    Project() {
        folder = plat::makeTempDir("bench-frontend-");
        for (int prog = 0; prog < Programs; ++prog) {
            std::string main = "DEVICE 16F877A\r\n";
            int lines = 1;
            for (int g = prog * GroupsPerProgram; g < (prog + 1) * GroupsPerProgram; ++g) {
                main += "INCLUDE \"group" + std::to_string(g) + ".inc\"\r\n";
                ++lines;
                writeGroup(g);
            }
            for (; lines < SourceLines; ++lines)
                main += codeLine(prog, lines) + "\r\n";
            write("main" + std::to_string(prog) + ".bas", main);
            // write appends to files, and the groups and leaves were written inside writeGroup
            // before this source, so files.back() is the source just written.
            sources.push_back(files.back());
        }
    }
    ~Project() { plat::removeTree(folder); }

    void writeGroup(int g) {
        std::string group;
        int groupLines = 0;
        for (int l = 0; l < LeavesPerGroup; ++l) {
            // Names carry the group and leaf index, so group 12, leaf 3 is "leaf12_3.inc" and its
            // code lines use file number 12 * 10 + 3 = 123.
            std::string leafName = "leaf" + std::to_string(g) + "_" + std::to_string(l) + ".inc";
            group += "INCLUDE \"" + leafName + "\"\r\n";
            ++groupLines;
            std::string leaf;
            for (int i = 0; i < LinesPerInclude; ++i)
                leaf += codeLine(g * 10 + l, i) + "\r\n";
            write(leafName, leaf);
        }
        // groupLines already counts the 4 INCLUDE lines, so the group file totals exactly
        // LinesPerInclude lines.
        for (; groupLines < LinesPerInclude; ++groupLines)
            group += codeLine(g, groupLines) + "\r\n";
        write("group" + std::to_string(g) + ".inc", group);
    }
    // Every written path is recorded, so files holds all 502 files (500 includes and 2 sources)
    // that BM_ReadFilesWhole reads.
    void write(const std::string& name, const std::string& text) {
        files.push_back(folder + "/" + name);
        // A failed write aborts the run instead of letting both benchmarks measure a partial
        // project.
        if (!plat::writeFile(files.back(), text)) {
            std::fprintf(stderr, "cannot write %s\n", files.back().c_str());
            std::abort();
        }
    }
};

Project& project() {
    // Generated on the first call, outside any timed loop; the destructor removes the folder when
    // the program exits.
    static Project p;
    return p;
}

void BM_ReadFilesWhole(benchmark::State& state) {
    const Project& p = project();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& f : p.files)
            bytes += plat::readFile(f)->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = double(p.files.size());
    // Every iteration reads the same files, so the last iteration's byte count times the
    // iterations is the total read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_ReadFilesWhole)->Unit(benchmark::kMillisecond);

void BM_MergeSource(benchmark::State& state) {
    const Project& p = project();
    size_t lines = 0, numbered = 0;
    for (auto _ : state) {
        tvplus::TDiskIncludeFiles files; // folder listings are read again on every run
        lines = numbered = 0;
        for (const auto& source : p.sources) {
            // Each source gets its own settings and merger, with the merged output named after the
            // source with a .tvp extension; both programs in one iteration share the same
            // include-file object.
            tvplus::TMergeSettings settings{source, p.folder + "/prog",
                                            p.folder + "/prog/Includes/",
                                            plat::changeFileExt(source, ".tvp")};
            tvplus::TIncludeMerger merger(files, nullptr);
            std::vector<std::string> table;
            bool cancel = false;
            // A failed merge ends the benchmark with the merger's own error text, so no partial
            // merge is timed.
            if (!merger.MergeSource(settings, table, cancel)) {
                state.SkipWithError(merger.ErrorText().c_str());
                return;
            }
            lines += merger.MergedLines().LineCount();
            // The table's size is the number of files this source merged; the counters are reset
            // at the top of each iteration, so they report the last run over both sources.
            numbered += table.size();
            benchmark::DoNotOptimize(merger.MergedLines().Text().data());
        }
    }
    state.counters["merged_lines"] = double(lines);
    state.counters["files"] = double(numbered);
}
BENCHMARK(BM_MergeSource)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
