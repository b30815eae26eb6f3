// A fixed set of threads that share out the items of one job at a time (the rows of a frame), taking
// the next item as each finishes, so that a slow row holds up nobody.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    // threads 0: one per core.
    explicit TWorkerPool(int threads = 0);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int Threads() const { return int(FThreads.size()) + 1; }

    // Calls work(i) for every i in 0 .. count-1, on the pool's threads and the caller's; returns when
    // all are done. One job at a time per pool.
    void Run(int64_t count, const std::function<void(int64_t)>& work);

private:
    void Serve();
    void Drain();

    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    const std::function<void(int64_t)>* FWork = nullptr;
    int64_t FCount = 0;
    int64_t FNext = 0;
    int64_t FFinished = 0;
    uint64_t FGeneration = 0;
    bool FStopping = false;
};
