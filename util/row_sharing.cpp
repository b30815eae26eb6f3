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
    TRowChunks(int rows, int chunk) : FRows(rows), FChunk(chunk) {}
    bool Take(int& firstRow, int& endRow)
    {
        const int first = FNext.fetch_add(FChunk, std::memory_order_relaxed);
        if (first >= FRows) return false;
        firstRow = first;
        endRow = std::min(FRows, first + FChunk);
        return true;
    }

private:
    std::atomic<int> FNext{0};
    const int FRows;
    const int FChunk;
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
            std::unique_lock lock(FLock);
            if (FChunks != nullptr) {
                lock.unlock();
                DoChunks(chunks, work);  // another call is under way: this one alone
                return;
            }
            while (FThreads.size() < helpers) {
                try {
                    FThreads.emplace_back(&TRowWorkers::Serve, this);
                } catch (const std::exception&) {
                    break;  // no more threads to be had: those there and this one do the rows
                }
            }
            FChunks = &chunks;
            FWork = &work;
            FPlaces = helpers;
            ++FJob;
        }
        FWake.notify_all();
        DoChunks(chunks, work);
        std::unique_lock lock(FLock);
        FChunks = nullptr;  // no thread joins the job from now on
        FLeft.wait(lock, [this] { return FBusy == 0; });
    }

    void Release()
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

private:
    void Serve()
    {
        std::unique_lock lock(FLock);
        uint64_t seen = FJob;
        for (;;) {
            FWake.wait(lock, [&] { return FStopping || (FChunks != nullptr && FJob != seen && FPlaces > 0); });
            if (FStopping) return;
            seen = FJob;
            --FPlaces;
            ++FBusy;
            TRowChunks& chunks = *FChunks;
            const std::function<void(int, int)>& work = *FWork;
            lock.unlock();
            DoChunks(chunks, work);
            lock.lock();
            if (--FBusy == 0) FLeft.notify_all();
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;  // a job is there, or the threads are to end
    std::condition_variable FLeft;  // a thread has left the job
    std::vector<std::thread> FThreads;
    TRowChunks* FChunks = nullptr;  // the job under way
    const std::function<void(int, int)>* FWork = nullptr;
    uint64_t FJob = 0;     // counts the jobs, so that a thread takes part in each at most once
    unsigned FPlaces = 0;  // threads the job may still take
    unsigned FBusy = 0;    // threads in the job
    bool FStopping = false;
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
