// A deadline for a test of something that must not block: what unblocks it (a writer on a pipe, a
// server that closes) is run once the time has passed, so that a load that blocks fails its test
// instead of hanging it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs `release` again and again once `seconds` have passed and until it is destroyed: what unblocks
// a load stuck on a pipe or a silent server, so that such a load fails its test instead of hanging it.
class TDeadline {
public:
    TDeadline(std::function<void()> release, int seconds)
        : FThread([this, release, seconds] {
              std::unique_lock<std::mutex> lock(FMutex);
              if (FWake.wait_for(lock, std::chrono::seconds(seconds), [this] { return FDone; })) return;
              FPassed = true;
              while (!FWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return FDone; })) release();
          })
    {}
    ~TDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    bool Passed() const { return FPassed; }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    std::atomic<bool> FPassed{false};
    std::thread FThread;
};
