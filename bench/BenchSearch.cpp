// The folder search over a generated tree of 4,000 folders: a whole search that finds nothing,
// beside a plain recursive listing of the same tree (the least any search has to do); and how
// long a search takes to end once it is cancelled deep in the tree.

#include "platform/FileUtil.h"
#include "programmers/cSearchThread.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

/// tree/dAA/dBB/dCC with 16 x 16 x 15 leaves, made once and removed at exit.
struct Tree {
    std::string root = plat::makeTempDir("bench-search-");
    Tree() {
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                for (int c = 0; c < 15; ++c) {
                    char sub[32];
                    std::snprintf(sub, sizeof sub, "/d%02d/d%02d/d%02d", a, b, c);
                    plat::createDirs(root + sub);
                }
    }
    ~Tree() { plat::removeTree(root); }
};

const Tree& tree() {
    static const Tree t;
    return t;
}

TSearchPlaces places() {
    TSearchPlaces p = DefaultSearchPlaces();
    p.Roots = {tree().root};
    return p;
}

size_t listRecursively(const std::string& folder) {
    size_t n = 1;
    for (const auto& e : plat::listDir(folder))
        if (e.isDir)
            n += listRecursively(folder + "/" + e.name);
    return n;
}

} // namespace

static void BM_ListTreeRecursively(benchmark::State& state) {
    const std::string root = tree().root;
    for (auto _ : state)
        benchmark::DoNotOptimize(listRecursively(root));
}
BENCHMARK(BM_ListTreeRecursively)->Unit(benchmark::kMillisecond);

static void BM_SearchTreeFindingNothing(benchmark::State& state) {
    const TSearchPlaces p = places();
    for (auto _ : state) {
        TSearchThread search(p);
        search.FileName = "not-there";
        benchmark::DoNotOptimize(search.Search());
    }
}
BENCHMARK(BM_SearchTreeFindingNothing)->Unit(benchmark::kMillisecond);

/// From Cancel on another thread to the search's end notification, cancelled after it has
/// entered 2,000 folders.
static void BM_CancelToEnd(benchmark::State& state) {
    const TSearchPlaces p = places();
    for (auto _ : state) {
        TSearchThread search(p);
        search.FileName = "not-there";
        std::mutex m;
        std::condition_variable cv;
        int entered = 0;
        bool ended = false;
        std::chrono::steady_clock::time_point endTime;
        search.OnProgress = [&](const std::string&) {
            std::lock_guard<std::mutex> lock(m);
            if (++entered == 2000)
                cv.notify_all();
        };
        search.OnEnd = [&] {
            std::lock_guard<std::mutex> lock(m);
            endTime = std::chrono::steady_clock::now();
            ended = true;
            cv.notify_all();
        };
        search.Start();
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return entered >= 2000 || ended; });
        const auto cancelTime = std::chrono::steady_clock::now();
        search.Cancel();
        cv.wait(lock, [&] { return ended; });
        state.SetIterationTime(std::chrono::duration<double>(endTime - cancelTime).count());
        lock.unlock();
        search.Wait();
    }
}
BENCHMARK(BM_CancelToEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
