#include "plugin/thread_limit.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "util/thread_room.h"

TThreadLimit::TThreadLimit()
{
    const auto wanted = static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
    FStarted = ThreadsThatStart(wanted);
    if (FStarted == 0 || FStarted >= wanted) return;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool == nullptr) return;
    FHeldPool = std::unique_ptr<QThreadPool, TPoolSettingsBack>(
        pool, TPoolSettingsBack{pool->maxThreadCount(), pool->expiryTimeout()});
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);  // the one thread, once started, is never given up to be started again
}

void TPoolSettingsBack::operator()(QThreadPool* pool) const
{
    pool->setExpiryTimeout(Expiry);
    pool->setMaxThreadCount(MaxThreads);
    // The thread kept for the run ends now, when the pool is idle, so that it holds no place of the
    // few the system grants; a pool still at work (a Qt host's) is left to end its threads itself.
    pool->waitForDone(0);
}
