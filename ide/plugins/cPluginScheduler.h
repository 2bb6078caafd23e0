#pragma once
// The plug-in manager's timers and socket watches, behind a small interface: the environment
// runs them in its event loop (ide/ui), programs and tests without one run TPollScheduler.
// Every callback runs on the thread that runs the loop.

#include <chrono>
#include <functional>
#include <map>

class TPluginScheduler {
public:
    using TId = int;
    virtual ~TPluginScheduler() = default;
    /// Calls fn after intervalMs, and again every intervalMs when repeat is set.
    virtual TId StartTimer(int intervalMs, bool repeat, std::function<void()> fn) = 0;
    /// Calls fn whenever fd is readable (or hung up) until the watch is stopped.
    virtual TId WatchReadable(int fd, std::function<void()> fn) = 0;
    /// Ends a timer or a watch; unknown ids are ignored. Safe inside the callback itself.
    virtual void Stop(TId id) = 0;
};

/// A scheduler driven by poll(): RunFor and RunUntil wait for due timers and readable sockets
/// and call their callbacks.
class TPollScheduler : public TPluginScheduler {
public:
    TId StartTimer(int intervalMs, bool repeat, std::function<void()> fn) override;
    TId WatchReadable(int fd, std::function<void()> fn) override;
    void Stop(TId id) override;

    /// Runs until done() is true or timeoutMs has passed; true when done() became true.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    /// Runs for the given time.
    void RunFor(int ms);
    /// Handles what is due now, waiting at most waitMs for something to happen.
    void RunOnce(int waitMs);

private:
    using Clock = std::chrono::steady_clock;
    struct TTimer {
        Clock::time_point Due;
        int IntervalMs = 0;
        bool Repeat = false;
        std::function<void()> Fn;
    };
    struct TWatch {
        int Fd = -1;
        std::function<void()> Fn;
    };
    TId m_next = 1;
    std::map<TId, TTimer> m_timers;
    std::map<TId, TWatch> m_watches;
};
