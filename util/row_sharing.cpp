/*
 * Cuts rows into chunks and hands them by index to the process's shared pool, which calls back
 * with each index.
 */
#include "util/row_sharing.h"

#include <algorithm>
#include <thread>

#include "util/worker_pool.h"

namespace {
// Fewer cells than this a thread are done faster on the threads already running.
constexpr int64_t CellsPerThread = int64_t{1} << 18;
constexpr unsigned MaxThreads = 16;
}  // namespace

unsigned ThreadsForCells(int64_t cells)
{
    // 1,000,000 cells ask for 3 threads; the clamp comes before the narrowing to unsigned, so a
    // huge count cannot wrap.
    const auto wanted = static_cast<unsigned>(std::clamp<int64_t>(cells / CellsPerThread, 0, MaxThreads));
    return std::max(1u, std::min(wanted, GrantedThreads()));
}

void ShareRows(int rows, int rowsPerChunk, unsigned threads, const std::function<void(int, int)>& work)
{
    if (rows <= 0) return;
    const int chunk = std::max(1, rowsPerChunk);
    // Rounded up: 10 rows in chunks of 4 make 3 chunks, the last holding rows 8 and 9.
    const int64_t chunks = (int64_t(rows) + chunk - 1) / chunk;
    SharedWorkers().Run(
        chunks,
        [&](int64_t index) {
            const int first = int(index * chunk);
            work(first, std::min(rows, first + chunk));
        },
        std::max(1u, threads));
}

void ReleaseRowWorkers()
{
    SharedWorkers().Release();
}
