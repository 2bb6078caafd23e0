#pragma once
// The console runner: starts the compiler front end for one source file and waits until it has
// ended, calling an idle handler at a fixed pace so that the caller's window stays alive. The
// run can be cancelled from the idle handler; the child's output is kept as a small log.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// What happened to the last child of a TConsole.
struct TConsoleRun {
    bool Started = false;
    /// The run was cancelled and the child (with every program it started) was stopped.
    bool Cancelled = false;
    /// The child ended through a signal (it crashed or was killed).
    bool Signalled = false;
    /// The exit code; 128 + the signal number when Signalled; -1 when it never started.
    int ExitCode = -1;
    /// Why the child could not be started.
    std::string Error;
    /// The last part of what the child wrote on its standard output and error.
    std::string Output;
};

class TConsole {
public:
    /// How long one wait step lasts, and every how many steps OnIdle runs.
    static constexpr int kStepMs = 100;
    static constexpr int kIdleEverySteps = 5;
    /// At most this much of the child's output is kept (the end of it).
    static constexpr size_t kOutputLimit = 64 * 1024;

    /// Called with the console every fifth wait step (every 500 ms) while the child runs.
    std::function<void(TConsole&)> OnIdle;

    /// Starts folder/programName with the full path of the source file as its only argument
    /// and returns its exit code once it has ended. When it cannot be started the result is
    /// 0xFFFFFFFF and LastRun().Error says why.
    uint32_t Execute(const std::string& folder, const std::string& programName,
                     const std::string& sourceFile);

    /// Asks the running Execute to stop its child; meant to be called from OnIdle (the user
    /// pressed Esc or Cancel). The request is forgotten when the next Execute starts.
    void Cancel() { m_cancel = true; }
    bool CancelRequested() const { return m_cancel; }
    bool Running() const { return m_running; }

    const TConsoleRun& LastRun() const { return m_last; }

    /// The argument vector the front end gets: the source as an absolute path, so that the
    /// child does not depend on any working folder.
    static std::vector<std::string> Arguments(const std::string& sourceFile);

private:
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    TConsoleRun m_last;
};
