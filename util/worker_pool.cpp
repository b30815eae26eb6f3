#include "util/worker_pool.h"

#include <algorithm>
#include <exception>
#include <sched.h>

#include "util/alloc_seam.h"

namespace {
std::atomic<unsigned> ThreadLimit{0};
}  // namespace

void LimitThreads(unsigned threads)
{
    ThreadLimit = threads;
}

unsigned GrantedThreads()
{
    if (const unsigned limit = ThreadLimit; limit > 0) return limit;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

TWorkerPool::TWorkerPool(unsigned threads) : FMost(threads > 0 ? threads : GrantedThreads()) {}

TWorkerPool::~TWorkerPool()
{
    Release();
}

unsigned TWorkerPool::Threads() const
{
    const std::lock_guard lock(FLock);
    return unsigned(FThreads.size()) + 1;
}

void TWorkerPool::TJob::DoItems()
{
    for (int64_t item = Next.fetch_add(1, std::memory_order_relaxed); item < Count;
         item = Next.fetch_add(1, std::memory_order_relaxed))
        Work(item);
}

void TWorkerPool::StartThreads(unsigned helpers)
{
    while (FThreads.size() < helpers) {
        if (AllocationMustFail("thread")) return;
        try {
            FThreads.emplace_back(&TWorkerPool::Serve, this, FJobs);
        } catch (const std::exception&) {
            return;  // no more threads to be had: those there and the caller do the items
        }
    }
}

void TWorkerPool::Run(int64_t count, const std::function<void(int64_t)>& work, unsigned threads)
{
    if (count <= 0) return;
    TJob job{work, count};
    const unsigned wanted = unsigned(std::min<int64_t>(std::min(threads > 0 ? threads : FMost, FMost), count));
    if (wanted <= 1) return job.DoItems();
    {
        std::unique_lock lock(FLock);
        if (FJob != nullptr) {
            lock.unlock();
            return job.DoItems();  // another job is under way: this one alone
        }
        StartThreads(wanted - 1);
        FJob = &job;
        FPlaces = wanted - 1;
        ++FJobs;
    }
    FWake.notify_all();
    job.DoItems();
    std::unique_lock lock(FLock);
    FJob = nullptr;  // no thread joins the job from now on
    FLeft.wait(lock, [this] { return FBusy == 0; });
}

void TWorkerPool::Release()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(FLock);
        FStopping = true;
        threads.swap(FThreads);
    }
    FWake.notify_all();
    for (std::thread& thread : threads) thread.join();
    const std::lock_guard lock(FLock);
    FStopping = false;
}

void TWorkerPool::Serve(uint64_t seen)
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWake.wait(lock, [&] { return FStopping || (FJob != nullptr && FJobs != seen && FPlaces > 0); });
        if (FStopping) return;
        seen = FJobs;
        --FPlaces;
        ++FBusy;
        TJob& job = *FJob;
        lock.unlock();
        job.DoItems();
        lock.lock();
        if (--FBusy == 0) FLeft.notify_all();
    }
}

TWorkerPool& SharedWorkers()
{
    static TWorkerPool workers;
    return workers;
}
