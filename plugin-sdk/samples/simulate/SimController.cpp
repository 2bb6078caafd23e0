/*
 * Hands each window request to one worker thread that owns the gpsim session, and returns the
 * results as queued signals. A request sets m_busy and posts a job. The job ends in finish, which
 * clears m_busy and queues busyChanged, failed and stopped to the controller's thread. Run, Reset,
 * SetInput and Pulse do nothing while busy, and Cancel reaches a running job only through
 * m_cancel.
 */
#include "SimController.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace sim {

// The metatype lets snapshot pointers travel in queued signals. The worker is parentless so it can
// move to m_thread, and it is deleted there when the thread's loop ends.
TSimController::TSimController(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<const TSimSnapshot>>();
    m_session = std::make_unique<TGpsimSession>();
    m_worker = new QObject();
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Setting m_cancel first lets a run in progress end at its next stop, so wait does not sit through
// the whole run. The session is destroyed only after the thread has finished.
TSimController::~TSimController() {
    m_cancel = true;
    post([this] { m_session->Stop(); });
    m_thread.quit();
    m_thread.wait();
    m_session.reset();
}

void TSimController::post(std::function<void()> job) {
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

// Copies the timeline and counter so the window can keep the snapshot while the worker goes on. A
// failed variable read is dropped and the snapshot is still sent.
std::shared_ptr<const TSimSnapshot> TSimController::snapshot(bool withValues) {
    auto snap = std::make_shared<TSimSnapshot>();
    snap->Timeline = m_session->Timeline();
    snap->Cycle = m_session->Cycle();
    if (withValues && m_session->Started()) {
        std::string ignored;
        (void)m_session->ReadVariables(m_variables, snap->Values, &ignored);
    }
    return snap;
}

// m_busy is cleared on the worker before the signals arrive. The signals come in this order:
// busyChanged, then failed when not ok, then stopped when there is a snapshot.
void TSimController::finish(std::shared_ptr<const TSimSnapshot> snap, bool cancelled,
                            const std::string& err, bool ok) {
    m_busy = false;
    QString message = QString::fromStdString(err);
    QMetaObject::invokeMethod(
        this,
        [this, snap, cancelled, message, ok] {
            emit busyChanged(false);
            if (!ok)
                emit failed(message);
            if (snap)
                emit stopped(snap, cancelled);
        },
        Qt::QueuedConnection);
}

void TSimController::Start(const TSimOptions& options, std::vector<TVariable> variables) {
    m_busy = true;
    emit busyChanged(true);
    m_variables = variables;
    post([this, options, variables] {
        std::string err;
        bool ok = m_session->Start(options, &err);
        QString processor = QString::fromStdString(m_session->Processor().Simulated);
        QString note = QString::fromStdString(m_session->SubstitutionNote());
        // started is queued before finish's signals, so the window knows the processor and any
        // substitution note before the first stopped.
        if (ok)
            QMetaObject::invokeMethod(
                this, [this, processor, note] { emit started(processor, note); },
                Qt::QueuedConnection);
        finish(ok ? snapshot(true) : nullptr, false, err, ok);
    });
}

void TSimController::Run(uint64_t cycles) {
    if (m_busy)
        return;
    m_busy = true;
    m_cancel = false;
    emit busyChanged(true);
    post([this, cycles] {
        std::string err;
        QElapsedTimer shown;
        shown.start();
        auto end = m_session->Run(
            cycles, &m_cancel,
            [&](uint64_t done, uint64_t total) {
                // Sends at most one snapshot per 150 ms, but the last call (done == total) always
                // passes. For example, slices ending at 40 ms and 90 ms are skipped, and one at
                // 160 ms is sent and restarts the timer.
                if (shown.elapsed() < 150 && done < total)
                    return;
                shown.restart();
                auto snap = snapshot(false);
                QMetaObject::invokeMethod(
                    this, [this, done, total, snap] { emit progressed(done, total, snap); },
                    Qt::QueuedConnection);
            },
            &err);
        // A cancelled run counts as ok, so its recording and variables are shown.
        bool ok = end != TGpsimSession::TRunEnd::Failed;
        finish(snapshot(ok), end == TGpsimSession::TRunEnd::Cancelled, err, ok);
    });
}

void TSimController::Reset() {
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged(true);
    post([this] {
        std::string err;
        bool ok = m_session->Reset(&err);
        finish(snapshot(ok), false, err, ok);
    });
}

void TSimController::SetInput(const QString& port, int bit, bool level) {
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged(true);
    std::string p = port.toStdString();
    post([this, p, bit, level] {
        std::string err;
        bool ok = m_session->SetInput(p, bit, level, &err);
        finish(snapshot(m_session->Started()), false, err, ok);
    });
}

void TSimController::Pulse(const QString& port, int bit, bool level, uint64_t cycles) {
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged(true);
    std::string p = port.toStdString();
    post([this, p, bit, level, cycles] {
        std::string err;
        bool ok = m_session->SchedulePulse(p, bit, level, cycles, &err);
        // A pulse takes effect only at the next run, so nothing new is recorded and no snapshot is
        // sent.
        finish(nullptr, false, err, ok);
    });
}

} // namespace sim
