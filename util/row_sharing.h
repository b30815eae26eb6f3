// Rows of a picture shared among threads in chunks, the calling thread among them. A thread that the
// system will not start (a limit on processes or threads, an address-space cap) is done without: the
// threads already running and the calling thread take its rows, so the work always ends and never
// waits for a thread that did not come. Starting a thread costs tens of microseconds, so the threads
// are kept from one call to the next until ReleaseRowWorkers.
#pragma once

#include <cstdint>
#include <functional>

// The threads worth using for work over `cells` cells: one for each 256 Ki cells, at most 16 and at
// most the machine's, and at least the calling thread.
unsigned ThreadsForCells(int64_t cells);

// Calls work(firstRow, endRow) for chunks of at most rowsPerChunk rows until rows [0, rows) are all
// done, on up to `threads` threads including the calling one, and returns once every chunk is done.
// work must not throw: it runs on threads of its own. A call made while another is under way does
// its rows on its own thread alone.
void ShareRows(int rows, int rowsPerChunk, unsigned threads, const std::function<void(int, int)>& work);

// Ends the threads kept for ShareRows, so that they hold no place of those the system grants; the
// next call starts them again.
void ReleaseRowWorkers();
