// Rows of a picture shared in chunks among the threads of the process's pool (SharedWorkers), the
// calling thread among them; a thread the system will not start is done without (util/worker_pool).
#pragma once

#include <cstdint>
#include <functional>

// The threads worth using for work over `cells` cells: one for each 256 Ki cells, at most 16 and at
// most the machine's, and at least the calling thread.
unsigned ThreadsForCells(int64_t cells);

// Calls work(firstRow, endRow) for chunks of at most rowsPerChunk rows until rows [0, rows) are all
// done, on up to `threads` threads including the calling one, and returns once every chunk is done.
// work must not throw: it runs on threads of its own. Calls made at once from several threads share
// the pool's threads.
void ShareRows(int rows, int rowsPerChunk, unsigned threads, const std::function<void(int, int)>& work);

// Ends the threads of the process's pool, so that they hold no place of those the system grants; the
// next call starts them again.
void ReleaseRowWorkers();
