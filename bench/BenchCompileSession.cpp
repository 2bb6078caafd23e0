// How fast the main window answers a message another program sends it: while it is idle, and
// while a compilation runs whose front end does not end until the benchmark is over. The time
// is one message's round trip as the sender measures it. This program plays the sender too
// (started again with "--send") and the front end (copied into a compiler folder as "tvplus").

#include "compiler/cCompiler.h"
#include "platform/FileUtil.h"
#include "platform/MessageLayer.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "ui/TorvexApplication.h"
#include "ui/UnitMain.h"

#include "BenchQtApp.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kMessagesPerRun = 20;
/// A number no window knows: answered with 0, so only the way to the handler is measured.
constexpr uint32_t kUnknownMessage = 0xBEEF;

std::string g_self;
std::string g_root;

/// The front end: runs until the benchmark lets it go (at most five minutes).
int frontEnd(const std::string& self) {
    const std::string release = plat::joinPath(plat::extractFileDir(self), "release");
    for (int i = 0; i < 30000 && !plat::pathExists(release); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

/// The sender: one line per message, its round trip in microseconds (-1: no answer).
int sender(plat::WindowHandle window, int count) {
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = plat::SendMessage(window, kUnknownMessage, 0, 0, 5000);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        std::printf("%lld\n", answer ? static_cast<long long>(us) : -1LL);
    }
    return 0;
}

/// Runs the event loop until the process has ended (as the application's own loop would).
void runUntilEnded(plat::Process& p) {
    QEventLoop loop;
    std::unique_ptr<QSocketNotifier> end;
    QTimer poll; // where the system gives no exit descriptor
    if (p.exitFd() >= 0) {
        end = std::make_unique<QSocketNotifier>(p.exitFd(), QSocketNotifier::Read);
        QObject::connect(end.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    } else {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!p.running())
                loop.quit();
        });
        poll.start(1);
    }
    if (p.running())
        loop.exec();
    p.waitFor(-1);
}

/// The window with a program open and a compiler folder whose front end is this program.
struct Setup {
    TEnvironment env;
    std::unique_ptr<TMainForm> main;
    std::string compilerFolder;
    Setup() {
        benchApp();
        compilerFolder = plat::joinPath(g_root, "Compiler");
        plat::createDirs(plat::joinPath(compilerFolder, "Includes"));
        plat::copyFile(g_self, plat::joinPath(compilerFolder, "tvplus"), true);
        const std::string source = plat::joinPath(g_root, "Work/prog.bas");
        plat::createDirs(plat::extractFileDir(source));
        if (!plat::writeFile(source, "high portb.0\r\n")) {
            std::fprintf(stderr, "cannot write %s\n", source.c_str());
            std::abort();
        }
        main = std::make_unique<TMainForm>(env);
        main->resize(1000, 700);
        main->show();
        env.Compiler->SetCompilerPath(compilerFolder);
        main->OpenFile(QString::fromStdString(source));
        QApplication::processEvents();
    }
};

Setup& setup() {
    static Setup* s = new Setup;
    return *s;
}

void BM_MessageAnswered(benchmark::State& state) {
    Setup& s = setup();
    const bool compiling = state.range(0) != 0;
    const std::string release = plat::joinPath(s.compilerFolder, "release");
    if (compiling) {
        plat::removeFile(release);
        if (!s.main->Compile(true) || !s.main->Compiling()) {
            state.SkipWithError("the compilation did not start");
            return;
        }
    }
    long long worst = 0;
    for (auto _ : state) {
        plat::Process peer;
        plat::SpawnOptions options;
        options.captureOutput = true;
        if (!peer.start(
                g_self,
                {"--send", std::to_string(s.main->Handle()), std::to_string(kMessagesPerRun)},
                options)) {
            state.SkipWithError("the sender did not start");
            break;
        }
        runUntilEnded(peer);
        long long total = 0;
        int answered = 0;
        for (const std::string& line : plat::splitLines(peer.readAllOutput())) {
            const long long us = std::atoll(line.c_str());
            if (us < 0)
                continue;
            total += us;
            worst = std::max(worst, us);
            ++answered;
        }
        if (answered != kMessagesPerRun) {
            state.SkipWithError("a message was not answered");
            break;
        }
        state.SetIterationTime(double(total) / answered / 1e6);
    }
    state.counters["worst_us"] = double(worst);
    if (compiling) {
        if (!s.main->Compiling())
            state.SkipWithError("the compilation ended before the messages were sent");
        QEventLoop loop;
        QObject::connect(s.main.get(), &TMainForm::CompileFinished, &loop, &QEventLoop::quit);
        if (plat::writeFile(release, ""))
            loop.exec();
        else
            state.SkipWithError("the held compilation could not be released");
    }
}
BENCHMARK(BM_MessageAnswered)
    ->ArgName("compiling")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    g_self = plat::absolutePath(argv[0]);
    if (plat::extractFileName(g_self) == "tvplus")
        return frontEnd(g_self);
    if (argc > 3 && std::string(argv[1]) == "--send")
        return sender(static_cast<plat::WindowHandle>(std::atoll(argv[2])), std::atoi(argv[3]));

    // A private world: the window reads and writes settings, and owns a message endpoint.
    g_root = plat::makeTempDir("torvex-bench-");
    for (const char* d : {"/home", "/config", "/data", "/run", "/tmp"})
        plat::createDirs(g_root + d, 0700);
    setenv("HOME", (g_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::removeTree(g_root);
    return 0;
}
