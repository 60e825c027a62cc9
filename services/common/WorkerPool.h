#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bs {

// Threads for the blocking work of requests (the store, outside calls), kept off the I/O
// threads. The queue in front of them is bounded: a job past the bound is refused at once, so
// an overloaded service answers "try again" instead of letting requests wait past their
// clients' patience.
//
// A job goes straight to the thread that fell idle last: its cache is the warmest, and the
// threads idle the longest may stay asleep.
class WorkerPool {
public:
    WorkerPool(int threads, int queueLimit);
    ~WorkerPool();

    // False when the queue is full or the pool is stopping; the job is not run then. A job
    // must not throw.
    bool TrySubmit(std::function<void()> job);
    // Runs what is queued already, then ends the threads.
    void Stop();

    size_t Queued() const;
    int Threads() const { return static_cast<int>(threads.size()); }

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> job;
    };
    void Loop(Worker& self);

    const size_t queueLimit;
    mutable std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    std::vector<Worker*> idle;  // the last to fall idle at the back
    bool stopping = false;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> threads;
};

}  // namespace bs
