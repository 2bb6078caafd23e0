#pragma once
// The console runner: starts the compiler front end for one source file and watches it until it
// has ended. A caller with an event loop starts it, watches its two descriptors and asks Poll();
// a caller without one waits in Execute, which calls an idle handler at a fixed pace. Either
// way the run can be cancelled (the child with every program it started), and the child's
// output is kept as a small log.

#include "platform/Process.h"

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

    TConsole() = default;
    ~TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    /// Called with the console every fifth wait step (every 500 ms) while Execute waits.
    std::function<void(TConsole&)> OnIdle;

    /// Starts folder/programName with the full path of the source file as its only argument
    /// and returns its exit code once it has ended. When it cannot be started the result is
    /// 0xFFFFFFFF and LastRun().Error says why.
    uint32_t Execute(const std::string& folder, const std::string& programName,
                     const std::string& sourceFile);

    // ---- the same run for a caller whose event loop does the waiting ----
    /// Starts the child and returns at once. False when a run is still going on, or when it
    /// could not be started (LastRun() then says why).
    [[nodiscard]] bool Start(const std::string& folder, const std::string& programName,
                             const std::string& sourceFile);
    /// Waits for the end of a started run, calling OnIdle as Execute does; the exit code.
    uint32_t Wait();
    /// The read end of the child's output; -1 when there is none (any more).
    int OutputFd() const { return m_child.outputFd(); }
    /// Readable once the child has ended; -1 when the system cannot tell through a descriptor,
    /// and then Poll() must be asked every kStepMs.
    int ExitFd() { return m_running ? m_child.exitFd() : -1; }
    /// Keeps whatever output is waiting; never blocks. False once the output has ended (the
    /// pipe is then closed, and OutputFd() is -1).
    bool ReadOutput();
    /// Never blocks: true once the child has ended and LastRun() holds its end.
    bool Poll();

    /// Stops the running child and every program it started (the user pressed Esc or Cancel).
    /// The end is seen as usual (Poll, or the wait of Execute); the run then counts as
    /// cancelled. Nothing happens when no child runs.
    void Cancel();
    bool CancelRequested() const { return m_cancel; }
    bool Running() const { return m_running; }

    const TConsoleRun& LastRun() const { return m_last; }

    /// The argument vector the front end gets: the source as an absolute path, so that the
    /// child does not depend on any working folder.
    static std::vector<std::string> Arguments(const std::string& sourceFile);

private:
    /// Waits up to ms for the end, keeping the output meanwhile; true once it has ended.
    bool waitStep(int ms);

    plat::Process m_child;
    bool m_cancel = false;
    bool m_running = false;
    TConsoleRun m_last;
};
