/*
 * Runs plug-in timers and descriptor watches from a poll() loop. Timers and watches sit in two
 * maps whose ids come from one shared counter, so Stop can erase an id from both maps without
 * knowing its kind. RunOnce is the single step: it shortens its wait to the nearest timer, polls
 * the watched descriptors, calls the ready watches, then fires the due timers. RunUntil and RunFor
 * call RunOnce again and again in short slices until a condition is met or a deadline passes.
 */
#include "plugins/cPluginScheduler.h"

#include <algorithm>
#include <poll.h>
#include <vector>

TPluginScheduler::TId TPollScheduler::StartTimer(int intervalMs, bool repeat,
                                                 std::function<void()> fn) {
    TId id = m_next++;
    m_timers[id] = {Clock::now() + std::chrono::milliseconds(intervalMs), intervalMs, repeat,
                    std::move(fn)};
    return id;
}

TPluginScheduler::TId TPollScheduler::WatchReadable(int fd, std::function<void()> fn) {
    TId id = m_next++;
    m_watches[id] = {fd, std::move(fn)};
    return id;
}

void TPollScheduler::Stop(TId id) {
    m_timers.erase(id);
    m_watches.erase(id);
}

void TPollScheduler::RunOnce(int waitMs) {
    auto now = Clock::now();
    // The wait shrinks to the earliest due timer, and an overdue one clamps it to 0 so poll
    // returns at once. E.g. waitMs 50 with a timer due in 20 ms polls for 20 ms.
    for (auto& [id, t] : m_timers) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.Due - now).count();
        waitMs = std::clamp(static_cast<int>(left), 0, waitMs);
    }
    // fds and ids are kept in the same order, so the i-th poll result maps back to its watch id.
    std::vector<pollfd> fds;
    std::vector<TId> ids;
    for (auto& [id, w] : m_watches) {
        fds.push_back({w.Fd, POLLIN, 0});
        ids.push_back(id);
    }
    int r = poll(fds.data(), fds.size(), waitMs);
    if (r > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            // Hang-up and error also wake the callback, so a closed peer is noticed and not
            // ignored.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            auto it = m_watches.find(ids[i]);
            if (it == m_watches.end())
                continue; // stopped by an earlier callback
            // The callback is copied before the call, because it may Stop its own watch and so
            // destroy the stored function while it runs.
            auto fn = it->second.Fn;
            fn();
        }
    }
    now = Clock::now();
    // The due ids are collected first because callbacks may start or stop timers and change the
    // map while it is walked.
    std::vector<TId> due;
    for (auto& [id, t] : m_timers)
        if (t.Due <= now)
            due.push_back(id);
    for (TId id : due) {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            continue;
        auto fn = it->second.Fn;
        // A repeating timer's next due time is counted from now, not from its old due time, so a
        // late loop fires it once rather than catching up.
        if (it->second.Repeat)
            it->second.Due = now + std::chrono::milliseconds(it->second.IntervalMs);
        else
            m_timers.erase(it);
        fn();
    }
}

bool TPollScheduler::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // done() is checked once more at the deadline so that a condition met by the last slice
        // still counts as success.
        if (left <= 0)
            return done();
        // Slices of at most 50 ms keep done() checked often. E.g. 120 ms left runs slices of 50,
        // 50 and 20 ms.
        RunOnce(static_cast<int>(std::min<long>(left, 50)));
    }
    return true;
}

void TPollScheduler::RunFor(int ms) {
    // done() is never true, so this runs until ms have passed.
    RunUntil([] { return false; }, ms);
}
