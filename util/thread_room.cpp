#include "util/thread_room.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

unsigned ThreadsThatStart(unsigned wanted)
{
    std::mutex lock;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> threads;
    try {
        threads.reserve(wanted);
        // Each holds its place until every one has been tried, so that all of them count at once.
        for (unsigned i = 0; i < wanted; ++i)
            threads.emplace_back([&] {
                std::unique_lock held(lock);
                released.wait(held, [&] { return done; });
            });
    } catch (const std::exception&) {
        // The system starts no more: those started are the answer.
    }
    {
        const std::lock_guard held(lock);
        done = true;
    }
    released.notify_all();
    for (std::thread& thread : threads) thread.join();
    return static_cast<unsigned>(threads.size());
}
