#include "util/row_sharing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Fewer cells than this a thread are done faster on the threads already running.
constexpr int64_t CellsPerThread = int64_t{1} << 18;
constexpr unsigned MaxThreads = 16;

// Rows handed out in chunks to whichever thread asks next, so that a thread that comes late holds up
// no other: the rows it would have had are done by those already running.
class TRowChunks {
public:
    TRowChunks(int rows, int chunk) : Rows(rows), Chunk(chunk) {}
    bool Take(int& firstRow, int& endRow)
    {
        const int first = Next.fetch_add(Chunk, std::memory_order_relaxed);
        if (first >= Rows) return false;
        firstRow = first;
        endRow = std::min(Rows, first + Chunk);
        return true;
    }

private:
    std::atomic<int> Next{0};
    const int Rows;
    const int Chunk;
};

void DoChunks(TRowChunks& chunks, const std::function<void(int, int)>& work)
{
    int firstRow = 0, endRow = 0;
    while (chunks.Take(firstRow, endRow)) work(firstRow, endRow);
}

// The threads kept between calls. Each waits for a job, takes chunks of it until none are left, and
// waits again; the caller waits until every thread that took part has left the job.
class TRowWorkers {
public:
    ~TRowWorkers() { Release(); }

    void Run(TRowChunks& chunks, const std::function<void(int, int)>& work, unsigned helpers)
    {
        {
            std::unique_lock lock(Lock);
            if (Chunks != nullptr) {
                lock.unlock();
                DoChunks(chunks, work);  // another call is under way: this one alone
                return;
            }
            while (Threads.size() < helpers) {
                try {
                    Threads.emplace_back(&TRowWorkers::Serve, this);
                } catch (const std::exception&) {
                    break;  // no more threads to be had: those there and this one do the rows
                }
            }
            Chunks = &chunks;
            Work = &work;
            Places = helpers;
            ++Job;
        }
        Wake.notify_all();
        DoChunks(chunks, work);
        std::unique_lock lock(Lock);
        Chunks = nullptr;  // no thread joins the job from now on
        Left.wait(lock, [this] { return Busy == 0; });
    }

    void Release()
    {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(Lock);
            Stopping = true;
            threads.swap(Threads);
        }
        Wake.notify_all();
        for (std::thread& thread : threads) thread.join();
        const std::lock_guard lock(Lock);
        Stopping = false;
    }

private:
    void Serve()
    {
        std::unique_lock lock(Lock);
        uint64_t seen = Job;
        for (;;) {
            Wake.wait(lock, [&] { return Stopping || (Chunks != nullptr && Job != seen && Places > 0); });
            if (Stopping) return;
            seen = Job;
            --Places;
            ++Busy;
            TRowChunks& chunks = *Chunks;
            const std::function<void(int, int)>& work = *Work;
            lock.unlock();
            DoChunks(chunks, work);
            lock.lock();
            if (--Busy == 0) Left.notify_all();
        }
    }

    std::mutex Lock;
    std::condition_variable Wake;  // a job is there, or the threads are to end
    std::condition_variable Left;  // a thread has left the job
    std::vector<std::thread> Threads;
    TRowChunks* Chunks = nullptr;  // the job under way
    const std::function<void(int, int)>* Work = nullptr;
    uint64_t Job = 0;     // counts the jobs, so that a thread takes part in each at most once
    unsigned Places = 0;  // threads the job may still take
    unsigned Busy = 0;    // threads in the job
    bool Stopping = false;
};

TRowWorkers& Workers()
{
    static TRowWorkers workers;
    return workers;
}
}  // namespace

unsigned ThreadsForCells(int64_t cells)
{
    const auto wanted = static_cast<unsigned>(std::clamp<int64_t>(cells / CellsPerThread, 0, MaxThreads));
    return std::max(1u, std::min(wanted, std::thread::hardware_concurrency()));
}

void ShareRows(int rows, int rowsPerChunk, unsigned threads, const std::function<void(int, int)>& work)
{
    if (rows <= 0) return;
    TRowChunks chunks(rows, std::max(1, rowsPerChunk));
    if (threads <= 1) return DoChunks(chunks, work);
    Workers().Run(chunks, work, threads - 1);
}

void ReleaseRowWorkers()
{
    Workers().Release();
}
