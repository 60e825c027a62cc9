#include "services/common/WorkerPool.h"

#include <algorithm>

namespace bs {

WorkerPool::WorkerPool(int n, int limit) : queueLimit(static_cast<size_t>(std::max(limit, 0))) {
    for (int i = 0; i < std::max(n, 1); ++i) threads.emplace_back([this] { Loop(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::TrySubmit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        // The bound counts jobs that wait: one a free thread takes at once does not wait.
        if (stopping || jobs.size() >= queueLimit + idleThreads) return false;
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping && threads.empty()) return;
        stopping = true;
    }
    wake.notify_all();
    for (auto& t : threads)
        if (t.joinable()) t.join();
    threads.clear();
}

size_t WorkerPool::Queued() const {
    std::lock_guard lock(mutex);
    return jobs.size();
}

void WorkerPool::Loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        ++idleThreads;
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        --idleThreads;
        if (jobs.empty()) return;  // stopping, and nothing left to run
        auto job = std::move(jobs.front());
        jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds is released outside the lock
        lock.lock();
    }
}

}  // namespace bs
