// Rows shared among kept threads: every row is done exactly once, whatever the chunk and the threads,
// the call returns only when all are done, and the threads can be ended and started again.
#include "util/row_sharing.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "util/thread_room.h"

namespace {

struct Case {
    int Rows, RowsPerChunk;
    unsigned Threads;
};

void ExpectEveryRowOnce(const Case& c)
{
    SCOPED_TRACE(testing::Message() << c.Rows << " rows, " << c.RowsPerChunk << " a chunk, " << c.Threads
                                    << " threads");
    std::vector<std::atomic<int>> done(static_cast<size_t>(c.Rows));
    std::atomic<int> largestChunk{0};
    ShareRows(c.Rows, c.RowsPerChunk, c.Threads, [&](int first, int end) {
        for (int row = first; row < end; ++row) done[static_cast<size_t>(row)].fetch_add(1);
        int seen = largestChunk.load();
        while (end - first > seen && !largestChunk.compare_exchange_weak(seen, end - first)) {}
    });
    for (int row = 0; row < c.Rows; ++row) EXPECT_EQ(done[static_cast<size_t>(row)].load(), 1) << "row " << row;
    EXPECT_LE(largestChunk.load(), std::max(1, c.RowsPerChunk));
}

const Case Cases[] = {{0, 1, 4}, {1, 1, 1}, {1, 8, 16}, {7, 3, 2}, {321, 1, 15}, {1000, 7, 16}, {5, 0, 3}};

TEST(RowSharing, EveryRowIsDoneOnceWhateverTheChunksAndThreads)
{
    for (int round = 0; round < 3; ++round)
        for (const Case& c : Cases) ExpectEveryRowOnce(c);
    // Ended, the threads start again at the next call.
    ReleaseRowWorkers();
    for (const Case& c : Cases) ExpectEveryRowOnce(c);
    ReleaseRowWorkers();
}

TEST(RowSharing, CallsFromSeveralThreadsAtOnceEachDoTheirRows)
{
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([] {
            for (const Case& c : Cases) ExpectEveryRowOnce(c);
        });
    for (std::thread& caller : callers) caller.join();
}

TEST(RowSharing, ThreadsAreWorthStartingForLargeWorkOnly)
{
    EXPECT_EQ(ThreadsForCells(0), 1u);
    EXPECT_EQ(ThreadsForCells((int64_t{1} << 18) - 1), 1u);
    const unsigned most = ThreadsForCells(int64_t{1} << 40);
    EXPECT_EQ(most, std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
}

TEST(ThreadRoom, AMachineWithoutALimitStartsTheThreadsAskedFor)
{
    for (unsigned wanted : {0u, 1u, 4u, 15u}) EXPECT_EQ(ThreadsThatStart(wanted), wanted);
}

}  // namespace
