/*
 * Runs the plug-in scheduler in the Qt event loop. Each timer is a QTimer and each watch a
 * QSocketNotifier, both children of this object, listed in two maps by ids from one counter.
 */
#include "plugins/cPluginSchedulerQt.h"

#include <QSocketNotifier>
#include <QTimer>

TQtPluginScheduler::TQtPluginScheduler(QObject* parent) : QObject(parent) {}

TQtPluginScheduler::~TQtPluginScheduler() {
    // Only timers and notifiers still listed are deleted here; stopped ones have already left the
    // maps and are handed to deleteLater.
    for (auto& [id, t] : m_timers)
        delete t;
    for (auto& [id, n] : m_watches)
        delete n;
}

TPluginScheduler::TId TQtPluginScheduler::StartTimer(int intervalMs, bool repeat,
                                                     std::function<void()> fn) {
    const TId id = m_next++;
    auto* t = new QTimer(this);
    t->setInterval(intervalMs);
    t->setSingleShot(!repeat);
    // A single-shot timer is unlisted before its callback runs, so the map only ever holds timers
    // that can still fire.
    connect(t, &QTimer::timeout, this, [this, id, repeat, fn = std::move(fn)] {
        auto keep = fn; // the callback may stop this timer
        if (!repeat)
            Stop(id);
        keep();
    });
    m_timers[id] = t;
    t->start();
    return id;
}

TPluginScheduler::TId TQtPluginScheduler::WatchReadable(int fd, std::function<void()> fn) {
    const TId id = m_next++;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(n, &QSocketNotifier::activated, this, [fn = std::move(fn)] {
        auto keep = fn;
        keep();
    });
    m_watches[id] = n;
    return id;
}

void TQtPluginScheduler::Stop(TId id) {
    if (auto it = m_timers.find(id); it != m_timers.end()) {
        it->second->stop();
        it->second->deleteLater(); // it may be the sender of the running callback
        m_timers.erase(it);
    }
    if (auto it = m_watches.find(id); it != m_watches.end()) {
        // The notifier is disabled at once because deleteLater only acts once control is back in
        // the event loop, and it could fire again before that.
        it->second->setEnabled(false);
        it->second->deleteLater();
        m_watches.erase(it);
    }
}
