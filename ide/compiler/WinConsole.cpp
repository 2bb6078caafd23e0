#include "compiler/WinConsole.h"

#include "platform/FileUtil.h"
#include "platform/ProcessGroup.h"

#include <chrono>
#include <poll.h>

namespace {

void keepTail(std::string& log, const char* data, size_t n) {
    log.append(data, n);
    if (log.size() > TConsole::kOutputLimit)
        log.erase(0, log.size() - TConsole::kOutputLimit);
}

} // namespace

TConsole::~TConsole() {
    // A child is never left running behind its console (the window was closed meanwhile).
    if (m_running) {
        Cancel();
        m_child.waitFor(-1);
    }
}

std::vector<std::string> TConsole::Arguments(const std::string& sourceFile) {
    return {plat::absolutePath(sourceFile)};
}

bool TConsole::Start(const std::string& folder, const std::string& programName,
                     const std::string& sourceFile) {
    if (m_running)
        return false; // LastRun() stays the running child's
    m_cancel = false;
    m_last = TConsoleRun{};
    plat::SpawnOptions options;
    options.captureOutput = true;
    options.nullInput = true;
    // The front end starts the preprocessor and the compiler: a group of their own lets a
    // cancel stop all of them at once.
    options.newProcessGroup = true;

    const std::string program = plat::joinPath(folder, programName);
    if (!m_child.start(program, Arguments(sourceFile), options, &m_last.Error))
        return false;
    m_last.Started = true;
    m_running = true;
    return true;
}

bool TConsole::ReadOutput() {
    char buf[4096];
    // A bounded number of reads: a program that writes without pause must not hold the caller.
    for (int i = 0; i < 64; ++i) {
        long n = m_child.readAvailable(buf, sizeof buf);
        if (n < 0)
            return true;
        if (n == 0) {
            m_child.closeOutput();
            return false;
        }
        keepTail(m_last.Output, buf, static_cast<size_t>(n));
    }
    return true;
}

bool TConsole::Poll() {
    if (!m_running)
        return true;
    if (m_child.running())
        return false;
    // What the child wrote before it ended is still in the pipe; a program it started may
    // hold the pipe open for ever, so the rest is not waited for.
    ReadOutput();
    m_child.closeOutput();
    m_running = false;
    m_last.Cancelled = m_cancel;
    m_last.ExitCode = m_child.exitCode();
    m_last.Signalled = m_child.killedBySignal();
    return true;
}

void TConsole::Cancel() {
    if (!m_running || m_cancel)
        return;
    m_cancel = true;
    // The leader is not reaped yet (Poll reaps it only after this), so its group id is still
    // its own.
    if (!plat::signalProcessGroup(m_child.pid(), true))
        m_child.kill();
}

bool TConsole::waitStep(int ms) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (Poll())
            return true;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[2];
        nfds_t n = 0;
        if (OutputFd() >= 0)
            fds[n++] = {OutputFd(), POLLIN, 0};
        const int exitFd = ExitFd();
        if (exitFd >= 0)
            fds[n++] = {exitFd, POLLIN, 0};
        // Without an exit descriptor the end is only seen by asking: short slices keep that
        // prompt even when a program the child started holds the output pipe open.
        int slice = static_cast<int>(exitFd >= 0 ? left : std::min<long long>(left, 10));
        if (poll(fds, n, slice) > 0)
            ReadOutput();
    }
}

uint32_t TConsole::Wait() {
    for (int step = 1; m_running; ++step) {
        if (waitStep(kStepMs))
            break;
        if (step % kIdleEverySteps == 0 && OnIdle)
            OnIdle(*this);
    }
    return static_cast<uint32_t>(m_last.ExitCode);
}

uint32_t TConsole::Execute(const std::string& folder, const std::string& programName,
                           const std::string& sourceFile) {
    if (!Start(folder, programName, sourceFile))
        return 0xFFFFFFFFu;
    return Wait();
}
