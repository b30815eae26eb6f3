// The one pool of threads: the items of a job (the rows of a frame, chunks of a picture's rows) shared
// among the pool's threads and the calling thread, each taking the next item as it finishes, so that
// a slow item holds up nobody. Jobs asked for at once from several threads (a drape's warp beside the
// sky's tables) share the pool: a free thread joins the oldest job that still has places. A thread
// that the system will not start (a limit on processes or threads, an address-space cap that leaves
// no room for its stack) is done without: the threads that did start and the calling thread take its
// items, so a job always ends and never waits for a thread that did not come. Threads are started
// when a job first wants them and kept from one job to the next, since starting one costs tens of
// microseconds, until Release or the pool's end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads a job may have, the calling one included: as many as LimitThreads said, else one for
// each core the process may run on, its CPU affinity as a scheduler (Slurm, taskset, a container)
// hands it, which std::thread::hardware_concurrency ignores; at least 1.
unsigned GrantedThreads();
// Holds the jobs of every pool made afterwards, and the shared rows, to `threads` threads (play's
// --threads); 0: one a core again.
void LimitThreads(unsigned threads);

class TWorkerPool {
public:
    // At most `threads` threads to a job, the calling one included; 0: one for each core the process
    // may run on (GrantedThreads).
    explicit TWorkerPool(unsigned threads = 0);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The threads a job has at the moment, the calling one included.
    unsigned Threads() const;

    // Calls work(i) for every i in 0 .. count-1 on up to `threads` threads (0: the pool's most), the
    // calling one among them, and returns once every item is done. work must not throw: it runs on
    // threads of its own. Jobs under way at once share the threads; a job asked for from one of its own
    // items (or another's) is one more job, which the asking thread does with whatever threads are free.
    void Run(int64_t count, const std::function<void(int64_t)>& work, unsigned threads = 0);

    // Ends the threads, so that they hold no place of those the system grants; the next job starts
    // them again.
    void Release();

private:
    struct TJob {
        const std::function<void(int64_t)>& Work;
        const int64_t Count;
        std::atomic<int64_t> Next{0};
        unsigned Places = 0;  // pool threads the job may still take (under FLock)
        unsigned Busy = 0;    // pool threads in the job (under FLock)
        void DoItems();
    };
    void StartThreads(unsigned helpers);
    // The oldest job a free thread may join, or none.
    TJob* OpenJob() const;
    // A thread's loop.
    void Serve();

    const unsigned FMost;
    mutable std::mutex FLock;
    std::condition_variable FWake;  // a job has places, or the threads are to end
    std::condition_variable FLeft;  // a thread has left a job
    std::vector<std::thread> FThreads;
    std::vector<TJob*> FJobs;  // the jobs under way, oldest first
    bool FStopping = false;
};

// The process's own pool, at most one thread for each core: the rows that ShareRows shares, the sun's
// shadow sweep and the frames of `play` all run on it, so that a run holds one set of threads.
TWorkerPool& SharedWorkers();
