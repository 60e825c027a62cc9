/*
 * Hands jobs to threads by two ways under one mutex: the slot of an idle thread, or a shared queue
 * that takes jobs only while no thread is idle. A thread empties its slot first, then the queue,
 * and lists itself as idle when both are empty. Stop lets the threads finish that work, then joins
 * them.
 */
#include "services/common/WorkerPool.h"

#include <algorithm>

namespace bs {

WorkerPool::WorkerPool(int n, int limit) : queueLimit(static_cast<size_t>(std::max(limit, 0))) {
    for (int i = 0; i < std::max(n, 1); ++i) workers.push_back(std::make_unique<Worker>());
    // A second loop, so that all workers exist before a thread runs; each thread keeps a pointer
    // to its own Worker, which stays put on the heap.
    for (auto& w : workers) threads.emplace_back([this, w = w.get()] { Loop(*w); });
}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::TrySubmit(std::function<void()> job) {
    Worker* taker = nullptr;
    {
        std::lock_guard lock(mutex);
        if (stopping) return false;
        if (!idle.empty()) {
            taker = idle.back();
            idle.pop_back();
            taker->job = std::move(job);
        } else {
            // With a limit of 0 a job is taken only when a thread is idle.
            if (jobs.size() >= queueLimit) return false;
            jobs.push_back(std::move(job));
        }
    }
    if (taker) taker->wake.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping && threads.empty()) return;
        stopping = true;
    }
    for (auto& w : workers) w->wake.notify_all();
    for (auto& t : threads)
        if (t.joinable()) t.join();
    threads.clear();
}

size_t WorkerPool::Queued() const {
    std::lock_guard lock(mutex);
    return jobs.size();
}

void WorkerPool::Loop(Worker& self) {
    std::unique_lock lock(mutex);
    for (;;) {
        std::function<void()> job;
        if (self.job) {
            job = std::move(self.job);
            self.job = nullptr;
        } else if (!jobs.empty()) {
            job = std::move(jobs.front());
            jobs.pop_front();
        } else if (stopping) {
            return;  // nothing left to run
        } else {
            idle.push_back(&self);
            self.wake.wait(lock, [&] { return self.job || stopping; });
            // TrySubmit takes a thread off the list when it hands it a job; one woken by Stop
            // alone must take itself off.
            if (!self.job) idle.erase(std::find(idle.begin(), idle.end(), &self));
            continue;
        }
        lock.unlock();
        job();
        job = nullptr;  // what the job holds is released outside the lock
        lock.lock();
    }
}

}  // namespace bs
