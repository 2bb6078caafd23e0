#pragma once
// The plug-in manager's timers and socket watches in the Qt event loop (the environment's).

#include "plugins/cPluginScheduler.h"

#include <QObject>
#include <map>

class QSocketNotifier;
class QTimer;

class TQtPluginScheduler : public QObject, public TPluginScheduler {
public:
    explicit TQtPluginScheduler(QObject* parent = nullptr);
    ~TQtPluginScheduler() override;
    TId StartTimer(int intervalMs, bool repeat, std::function<void()> fn) override;
    TId WatchReadable(int fd, std::function<void()> fn) override;
    void Stop(TId id) override;

private:
    TId m_next = 1;
    std::map<TId, QTimer*> m_timers;
    std::map<TId, QSocketNotifier*> m_watches;
};
