#pragma once
// Runs the simulation core on a worker thread for the Simulate window, so that a long run never
// stops the window from painting or answering the environment. Every request is queued to the
// worker; the results come back as signals on the window's thread, carrying copies.

#include "GpsimSession.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

/// What the window shows after a stop: the recorded levels, the counter, the variables.
struct TSimSnapshot {
    TSimTimeline Timeline;
    uint64_t Cycle = 0;
    std::vector<std::optional<unsigned>> Values;
};

class TSimController : public QObject {
    Q_OBJECT
public:
    explicit TSimController(QObject* parent = nullptr);
    ~TSimController() override;

    /// Starts gpsim with the program; `started` or `failed` follows.
    void Start(const TSimOptions& options, std::vector<TVariable> variables);
    void Run(uint64_t cycles);
    void Reset();
    void SetInput(const QString& port, int bit, bool level);
    void Pulse(const QString& port, int bit, bool level, uint64_t cycles);
    /// Ends the running run at its next stop (what it recorded stays).
    void Cancel() { m_cancel = true; }
    bool Busy() const { return m_busy; }
    const std::vector<TVariable>& Variables() const { return m_variables; }

signals:
    void started(const QString& processor, const QString& note);
    void stopped(std::shared_ptr<const TSimSnapshot> snapshot, bool cancelled);
    /// During a run, at most a few times a second: the part recorded so far.
    void progressed(quint64 done, quint64 total, std::shared_ptr<const TSimSnapshot> snapshot);
    void failed(const QString& message);
    void busyChanged(bool busy);

private:
    void post(std::function<void()> job);
    std::shared_ptr<const TSimSnapshot> snapshot(bool withValues);
    void finish(std::shared_ptr<const TSimSnapshot> snap, bool cancelled, const std::string& err,
                bool ok);

    QThread m_thread;
    QObject* m_worker = nullptr;              ///< lives in m_thread; jobs run in its context
    std::unique_ptr<TGpsimSession> m_session; ///< touched on the worker thread only
    std::vector<TVariable> m_variables;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_busy{false};
};

} // namespace sim

Q_DECLARE_METATYPE(std::shared_ptr<const sim::TSimSnapshot>)
