/*
 * Runs one indexed job across the pool's threads and the caller. Run publishes the job under
 * FMutex and wakes the workers; both sides then draw indices in Drain until none are left, and the
 * last item finished releases Run.
 */
#include "render/worker_pool.h"

#include <algorithm>

TWorkerPool::TWorkerPool(int threads)
{
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < threads; ++i) FThreads.emplace_back([this] { Serve(); });
}

TWorkerPool::~TWorkerPool()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& thread : FThreads) thread.join();
}

void TWorkerPool::Run(int64_t count, const std::function<void(int64_t)>& work)
{
    if (count <= 0) return;
    {
        std::lock_guard lock(FMutex);
        FWork = &work;
        FCount = count;
        FNext = 0;
        FFinished = 0;
        ++FGeneration;
    }
    FWake.notify_all();
    Drain();
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [&] { return FFinished == FCount; });
    // Clearing the pointer keeps a worker that wakes late from using `work`, which the caller may
    // destroy once Run returns.
    FWork = nullptr;
}

void TWorkerPool::Drain()
{
    std::unique_lock lock(FMutex);
    while (FWork != nullptr && FNext < FCount) {
        const int64_t item = FNext++;
        const auto* work = FWork;
        lock.unlock();
        (*work)(item);
        lock.lock();
        if (++FFinished == FCount) FDone.notify_all();
    }
}

void TWorkerPool::Serve()
{
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(FMutex);
            // The generation keeps a worker from re-entering a job it has already drained.
            FWake.wait(lock, [&] { return FStopping || (FGeneration != seen && FWork != nullptr); });
            if (FStopping) return;
            seen = FGeneration;
        }
        Drain();
    }
}
