// The one pool of threads: every item of a job is done once, every thread started takes part in the
// job that started it, jobs asked for at once from several threads each get threads of the pool, and
// threads that the system will not start are done without.
#include "util/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

#include "util/alloc_seam.h"

namespace {

// Items that each hold their thread until `threads` of them are under way at once, so that the job
// ends only when that many threads took part in it (a minute's wait at most, to fail rather than hang).
bool RunOnThreadsAtOnce(TWorkerPool& pool, unsigned threads)
{
    std::mutex lock;
    std::condition_variable arrived;
    unsigned under = 0;
    bool all = true;
    pool.Run(threads, [&](int64_t) {
        std::unique_lock held(lock);
        ++under;
        arrived.notify_all();
        if (!arrived.wait_for(held, std::chrono::minutes(1), [&] { return under >= threads; })) all = false;
    });
    return all;
}

struct TThreadsThatFail {
    explicit TThreadsThatFail(int startable)
    {
        SetAllocationFailHook([left = std::make_shared<std::atomic<int>>(startable)](std::string_view what) {
            return what == "thread" && left->fetch_sub(1) <= 0;
        });
    }
    ~TThreadsThatFail() { SetAllocationFailHook(nullptr); }
};

TEST(WorkerPool, EveryItemIsDoneOnceOnTheThreadsStartedForTheFirstJob)
{
    for (const unsigned threads : {1u, 2u, 5u, 9u}) {
        TWorkerPool pool(threads);
        EXPECT_TRUE(RunOnThreadsAtOnce(pool, threads)) << threads << " threads";
        EXPECT_EQ(pool.Threads(), threads);
        for (const int64_t count : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{1000}}) {
            std::vector<std::atomic<int>> done(static_cast<size_t>(count));
            pool.Run(count, [&](int64_t item) { done[static_cast<size_t>(item)].fetch_add(1); });
            for (int64_t item = 0; item < count; ++item)
                EXPECT_EQ(done[static_cast<size_t>(item)].load(), 1) << threads << " threads, item " << item;
        }
    }
}

// Two callers at once, each with a job that ends only once three threads work on it together: the
// pool's four threads are shared between them, not all given to the first.
TEST(WorkerPool, JobsAskedForAtOnceShareTheThreads)
{
    TWorkerPool pool(5);
    pool.Run(100, [](int64_t) {});  // the threads are there before the callers race
    bool first = false, second = false;
    std::thread other([&] { second = RunOnThreadsAtOnce(pool, 3); });
    first = RunOnThreadsAtOnce(pool, 3);
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    // A job asked for from an item of another gets the threads left free.
    bool nested = false;
    pool.Run(
        2,
        [&](int64_t item) {
            if (item == 0) nested = RunOnThreadsAtOnce(pool, 3);
        },
        2);
    EXPECT_TRUE(nested);
}

TEST(WorkerPool, ThreadsTheSystemWillNotStartAreDoneWithout)
{
    for (const int startable : {0, 1, 3}) {
        TWorkerPool pool(6);
        {
            const TThreadsThatFail failing(startable);
            std::vector<std::atomic<int>> done(500);
            pool.Run(500, [&](int64_t item) { done[static_cast<size_t>(item)].fetch_add(1); });
            for (const std::atomic<int>& item : done) ASSERT_EQ(item.load(), 1) << startable << " startable";
            EXPECT_EQ(pool.Threads(), unsigned(startable) + 1);
            EXPECT_TRUE(RunOnThreadsAtOnce(pool, unsigned(startable) + 1));
        }
        // Once the system grants them, the next job starts the rest; released, they start again.
        EXPECT_TRUE(RunOnThreadsAtOnce(pool, 6));
        pool.Release();
        EXPECT_EQ(pool.Threads(), 1u);
        EXPECT_TRUE(RunOnThreadsAtOnce(pool, 6));
    }
}

// A scheduler that hands the process two cores gets a pool of two threads, not one a core of the
// machine; the affinity is the calling thread's, which the pool's threads inherit.
TEST(WorkerPool, TakesAsManyThreadsAsTheCoresItIsGiven)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "needs 3 cores to tell 2 from all";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int core = 0, taken = 0; core < CPU_SETSIZE && taken < 2; ++core)
        if (CPU_ISSET(core, &all)) CPU_SET(core, &two), ++taken;
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned granted = GrantedThreads();
    unsigned started = 0;
    {
        TWorkerPool pool;
        pool.Run(1000, [](int64_t) {});
        started = pool.Threads();
    }
    ::sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(granted, 2u);
    EXPECT_EQ(started, 2u);
    EXPECT_EQ(GrantedThreads(), unsigned(CPU_COUNT(&all)));
    // A limit given (--threads) stands over the cores, below or above their number.
    for (const unsigned limit : {1u, 3u, 64u}) {
        LimitThreads(limit);
        TWorkerPool pool;
        pool.Run(1000, [](int64_t) {});
        EXPECT_EQ(pool.Threads(), limit);
    }
    LimitThreads(0);
}

}  // namespace
