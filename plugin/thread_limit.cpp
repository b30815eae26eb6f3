#include "plugin/thread_limit.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

#include "util/thread_room.h"

namespace {

// How long the end of a run waits for the pool's kept thread to finish its last task.
constexpr int KeptThreadEndWaitMs = 2000;

}  // namespace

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
    // The thread kept for the run ends now, so that it holds no place of the few the system grants:
    // its last task may be finishing this moment, so a short wait; a pool still at work after it (a Qt
    // host's) is left to end its threads itself.
    pool->waitForDone(KeptThreadEndWaitMs);
}
