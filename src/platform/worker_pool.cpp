#include "platform/worker_pool.hpp"

#include <pthread.h>

#include <system_error>

#include "util/log.hpp"

namespace glowmere::platform {

namespace {
constexpr std::size_t kSharedWorkers = 7;
}  // namespace

WorkerPool& WorkerPool::shared() {
    // Never destroyed: a frame rendered during process exit must not find
    // its pool gone.
    static WorkerPool* pool = new WorkerPool(kSharedWorkers);
    return *pool;
}

WorkerPool::WorkerPool(std::size_t workers) {
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] {
                // Named, or they carry the name of the thread that first used
                // the pool (the render loop) and blur its figures in /proc.
                pthread_setname_np(pthread_self(), "worker-pool");
                work();
            });
        } catch (const std::system_error& e) {
            // Fewer workers only means the callers take more runs themselves.
            log::warn("worker-pool", "Worker thread could not be started: {}", e.what());
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (auto& worker : workers_) worker.join();
}

bool WorkerPool::claim(Job*& job, std::size_t& index) {
    while (head_ != nullptr) {
        Job* front = head_;
        if (front->next < front->count) {
            job = front;
            index = front->next++;
            if (front->next == front->count) unlink(front);
            return true;
        }
        unlink(front);
    }
    return false;
}

void WorkerPool::unlink(Job* job) {
    Job* prev = nullptr;
    for (Job* j = head_; j != nullptr; prev = j, j = j->next_job) {
        if (j != job) continue;
        (prev == nullptr ? head_ : prev->next_job) = j->next_job;
        if (tail_ == j) tail_ = prev;
        j->next_job = nullptr;
        return;
    }
}

void WorkerPool::finish(Job* job) {
    if (++job->done == job->count) job_done_.notify_all();
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stopping_ || head_ != nullptr; });
        if (stopping_) return;
        Job* job = nullptr;
        std::size_t index = 0;
        if (!claim(job, index)) continue;
        const bool more = head_ != nullptr;
        lock.unlock();
        // Wakes are passed on, one by each worker that finds work left: the
        // caller pays for one wake, not for all of them (on a virtual machine
        // each costs it microseconds), and no worker wakes to find nothing.
        if (more) work_ready_.notify_one();
        job->task(job->context, index);
        lock.lock();
        finish(job);  // the job may be gone once the lock is released
    }
}

void WorkerPool::run(std::size_t count, Task task, void* context) {
    if (count == 0) return;
    Job job{task, context, count};
    std::unique_lock lock(mutex_);
    (tail_ == nullptr ? head_ : tail_->next_job) = &job;
    tail_ = &job;
    lock.unlock();
    work_ready_.notify_one();
    lock.lock();
    // Take this job's runs while any are left, then wait for the workers'.
    while (job.next < job.count) {
        const std::size_t index = job.next++;
        if (job.next == job.count) unlink(&job);
        lock.unlock();
        task(context, index);
        lock.lock();
        finish(&job);
    }
    job_done_.wait(lock, [&job] { return job.done == job.count; });
}

}  // namespace glowmere::platform
