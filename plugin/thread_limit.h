// Qt's painting, image conversions and scaling hand rows to Qt's global thread pool and wait for
// them; when the system refuses the pool a thread, the task is lost and the wait never ends. So a run
// first looks how many threads the system starts: with none the dialog cannot be painted at all;
// with fewer than Qt would use, the pool is held to one thread, kept for the whole run, so that Qt
// asks the system for no thread after its first.
#pragma once

#include <memory>

class QThreadPool;

// Gives a pool held for a run its own settings back, and ends its idle threads.
struct TPoolSettingsBack {
    int MaxThreads = 0;
    int Expiry = 0;
    void operator()(QThreadPool* pool) const;
};

class TThreadLimit {
public:
    TThreadLimit();

    bool NoneStart() const { return FStarted == 0; }

private:
    unsigned FStarted = 0;
    std::unique_ptr<QThreadPool, TPoolSettingsBack> FHeldPool;
};
