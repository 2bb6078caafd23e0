#include "WinConsole.h"

#include "FileUtil.h"
#include "Process.h"
#include "ProcessGroup.h"

#include <chrono>

namespace {

void keepTail(std::string& log, const char* data, size_t n) {
    log.append(data, n);
    if (log.size() > TConsole::kOutputLimit)
        log.erase(0, log.size() - TConsole::kOutputLimit);
}

/// Waits up to ms for the child to end, reading its output meanwhile. True when it has ended.
bool waitStep(plat::Process& p, bool& outputOpen, std::string& log, int ms) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    for (;;) {
        if (!p.running())
            return true;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            return false;
        // Short slices: the end of the child is seen promptly even when a program it started
        // still holds the output pipe open.
        int slice = static_cast<int>(std::min<long long>(left, 10));
        if (outputOpen) {
            long n = p.readOutput(buf, sizeof buf, slice);
            if (n > 0)
                keepTail(log, buf, static_cast<size_t>(n));
            else if (n == 0)
                outputOpen = false;
        } else if (p.waitFor(slice)) {
            return true;
        }
    }
}

/// Whatever output is still waiting in the pipe after the end.
void drain(plat::Process& p, std::string& log) {
    char buf[4096];
    for (int i = 0; i < 64; ++i) {
        long n = p.readOutput(buf, sizeof buf, 0);
        if (n <= 0)
            break;
        keepTail(log, buf, static_cast<size_t>(n));
    }
}

} // namespace

std::vector<std::string> TConsole::Arguments(const std::string& sourceFile) {
    return {plat::absolutePath(sourceFile)};
}

uint32_t TConsole::Execute(const std::string& folder, const std::string& programName,
                           const std::string& sourceFile) {
    m_cancel = false;
    m_last = TConsoleRun{};
    plat::SpawnOptions options;
    options.captureOutput = true;
    options.nullInput = true;
    // The front end starts the preprocessor and the compiler: a group of their own lets a
    // cancel stop all of them at once.
    options.newProcessGroup = true;

    plat::Process child;
    const std::string program = plat::joinPath(folder, programName);
    if (!child.start(program, Arguments(sourceFile), options, &m_last.Error))
        return 0xFFFFFFFFu;
    m_last.Started = true;
    m_running = true;

    bool outputOpen = true;
    for (int step = 1;; ++step) {
        if (waitStep(child, outputOpen, m_last.Output, kStepMs))
            break;
        if (step % kIdleEverySteps == 0 && OnIdle)
            OnIdle(*this);
        if (m_cancel) {
            // The leader is not reaped yet, so its group id is still its own.
            if (!plat::signalProcessGroup(child.pid(), true))
                child.kill();
            child.waitFor(-1);
            m_last.Cancelled = true;
            break;
        }
    }
    drain(child, m_last.Output);
    m_running = false;
    m_last.ExitCode = child.exitCode();
    m_last.Signalled = child.killedBySignal();
    return static_cast<uint32_t>(m_last.ExitCode);
}
