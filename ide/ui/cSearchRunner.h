#pragma once
// A folder search run for a window: the search works on a thread of its own and its progress
// and end reach the window as signals on the user-interface thread. Progress is handed over
// without waiting and coalesced (the window sees the latest folder, never a queue of thousands),
// and a search that is stopped or replaced never reports into a newer one.

#include "programmers/cSearchThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TSearchRunner : public QObject {
    Q_OBJECT
public:
    explicit TSearchRunner(QObject* parent = nullptr);
    /// Stops a running search and waits for its thread.
    ~TSearchRunner() override;

    /// Where searches look; unset, each search looks in DefaultSearchPlaces().
    std::optional<TSearchPlaces> Places;

    /// Starts a search for any of the names. False (and nothing started) while one runs.
    bool Start(const std::vector<std::string>& names);
    /// Asks the running search to stop; Finished follows with cancelled set.
    void Cancel();
    /// Stops the running search and waits for it; no signal follows (a window that closes).
    void Stop();
    /// True from Start until Finished has been emitted (or Stop).
    bool Running() const { return m_running; }

signals:
    /// The display form of the folder being entered.
    void Progress(const QString& folder);
    /// The search has ended: cancelled, or whether it found a match and the match's folder.
    void Finished(bool cancelled, bool found, const QString& folder);

private:
    void deliverProgress(unsigned generation);
    void deliverEnd(unsigned generation);

    std::unique_ptr<TSearchThread> m_search;
    bool m_running = false;
    /// Counts searches, so that a report of an earlier one is recognised and dropped.
    unsigned m_generation = 0;
    std::mutex m_progressMutex;
    std::string m_latestProgress;
    std::atomic<bool> m_progressPosted{false};
};
