#include "ui/cSearchRunner.h"

#include <QMetaObject>

TSearchRunner::TSearchRunner(QObject* parent) : QObject(parent) {}

TSearchRunner::~TSearchRunner() {
    Stop();
}

bool TSearchRunner::Start(const std::vector<std::string>& names) {
    if (m_running)
        return false;
    m_search.reset(); // an ended search's thread is joined here
    m_search =
        Places ? std::make_unique<TSearchThread>(*Places) : std::make_unique<TSearchThread>();
    m_search->Names = names;
    const unsigned generation = ++m_generation;
    m_progressPosted.store(false);
    // Both callbacks run on the searching thread; the thread is joined before this object
    // goes, and Qt drops calls queued for an object that has been destroyed.
    m_search->OnProgress = [this, generation](const std::string& folder) {
        {
            std::lock_guard<std::mutex> lock(m_progressMutex);
            m_latestProgress = folder;
        }
        if (!m_progressPosted.exchange(true))
            QMetaObject::invokeMethod(
                this, [this, generation] { deliverProgress(generation); }, Qt::QueuedConnection);
    };
    m_search->OnEnd = [this, generation] {
        QMetaObject::invokeMethod(
            this, [this, generation] { deliverEnd(generation); }, Qt::QueuedConnection);
    };
    m_running = true;
    m_search->Start();
    return true;
}

void TSearchRunner::Cancel() {
    if (m_search)
        m_search->Cancel();
}

void TSearchRunner::Stop() {
    ++m_generation;   // whatever is still queued belongs to no search now
    m_search.reset(); // cancels and joins
    m_running = false;
}

void TSearchRunner::deliverProgress(unsigned generation) {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_progressMutex);
        folder = m_latestProgress;
    }
    m_progressPosted.store(false);
    if (generation != m_generation || !m_running)
        return;
    emit Progress(QString::fromStdString(folder));
}

void TSearchRunner::deliverEnd(unsigned generation) {
    if (generation != m_generation || !m_search)
        return;
    m_search->Wait();
    m_running = false;
    const bool cancelled = m_search->Cancelled();
    const bool found = !cancelled && m_search->Found();
    const QString folder = found ? QString::fromStdString(m_search->FoundFolder()) : QString();
    emit Finished(cancelled, found, folder);
}
