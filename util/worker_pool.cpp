/*
 * Spreads the numbered items of a job over the calling thread and the pool's threads. Run lists a
 * job that lives on its own stack, wakes the threads waiting in Serve and then takes items itself,
 * all drawing numbers from the job's atomic counter. FLock guards the lists and each job's Places
 * and Busy, but is not held while items run.
 */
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
    // Fails if the kernel's mask is larger than cpu_set_t; the fallback may report 0, hence its
    // own floor of 1.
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
    // Each thread overshoots once: 3 items on 2 threads leave Next at 5. Relaxed order is enough
    // to hand out each number once.
    for (int64_t item = Next.fetch_add(1, std::memory_order_relaxed); item < Count;
         item = Next.fetch_add(1, std::memory_order_relaxed))
        Work(item);
}

void TWorkerPool::StartThreads(unsigned helpers)
{
    while (FThreads.size() < helpers) {
        if (AllocationMustFail("thread")) return;
        try {
            FThreads.emplace_back(&TWorkerPool::Serve, this);
        } catch (const std::exception&) {
            return;  // no more threads to be had: those there and the callers do the items
        }
    }
}

TWorkerPool::TJob* TWorkerPool::OpenJob() const
{
    for (TJob* job : FJobs)
        if (job->Places > 0) return job;
    return nullptr;
}

void TWorkerPool::Run(int64_t count, const std::function<void(int64_t)>& work, unsigned threads)
{
    if (count <= 0) return;
    TJob job{work, count};
    // With FMost 8, threads 0 and 3 items this gives 3: the caller and 2 helpers.
    const unsigned wanted = unsigned(std::min<int64_t>(std::min(threads > 0 ? threads : FMost, FMost), count));
    if (wanted <= 1) return job.DoItems();
    {
        const std::lock_guard lock(FLock);
        StartThreads(wanted - 1);
        job.Places = wanted - 1;
        FJobs.push_back(&job);
    }
    FWake.notify_all();
    job.DoItems();
    std::unique_lock lock(FLock);
    // Every item is taken: no thread joins the job from now on.
    FJobs.erase(std::find(FJobs.begin(), FJobs.end(), &job));
    // Busy threads still use the job on this stack, so returning earlier would leave them a
    // dangling pointer.
    FLeft.wait(lock, [&job] { return job.Busy == 0; });
}

void TWorkerPool::Release()
{
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(FLock);
        FStopping = true;
        // Joined outside the lock, since Serve needs FLock to see FStopping and return.
        threads.swap(FThreads);
    }
    FWake.notify_all();
    for (std::thread& thread : threads) thread.join();
    const std::lock_guard lock(FLock);
    FStopping = false;
}

void TWorkerPool::Serve()
{
    std::unique_lock lock(FLock);
    for (;;) {
        TJob* job = nullptr;
        FWake.wait(lock, [&] { return FStopping || (job = OpenJob()) != nullptr; });
        if (FStopping) return;
        --job->Places;
        ++job->Busy;
        lock.unlock();
        job->DoItems();
        lock.lock();
        // Its items are all taken: a thread joining it now would find nothing to do.
        job->Places = 0;
        if (--job->Busy == 0) FLeft.notify_all();
    }
}

TWorkerPool& SharedWorkers()
{
    // Built at the first call, which fixes FMost; a later LimitThreads does not change it.
    static TWorkerPool workers;
    return workers;
}
