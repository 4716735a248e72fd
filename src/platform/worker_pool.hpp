#pragma once

// A small process-wide set of worker threads for the parallel parts of a
// frame (Lua runs, ranges of a built-in effect). Starting eight threads per
// frame costs milliseconds on a busy machine; waking parked ones costs far less. The calling thread takes runs
// itself while it waits, so a frame always finishes, even when every worker
// is busy with another caller's frame or none could be started.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace glowmere::platform {

class WorkerPool {
public:
    using Task = void (*)(void* context, std::size_t index);

    // The shared pool, started on first use with seven workers (eight
    // threads with the caller).
    static WorkerPool& shared();

    explicit WorkerPool(std::size_t workers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Calls task(context, k) once for every k in [0, count), spread over the
    // workers and the calling thread, and returns when all calls have
    // returned. `task` must not throw.
    void run(std::size_t count, Task task, void* context);

    std::size_t worker_count() const { return workers_.size(); }

private:
    struct Job {
        Task task;
        void* context;
        std::size_t count;
        std::size_t next = 0;  // next index to hand out
        std::size_t done = 0;  // calls finished
        Job* next_job = nullptr;
    };

    // Hands out the next index of the first job that has one; false when the
    // queue is empty. Called with the lock held.
    bool claim(Job*& job, std::size_t& index);
    void unlink(Job* job);
    void finish(Job* job);  // with the lock held
    void work();

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable job_done_;
    Job* head_ = nullptr;
    Job* tail_ = nullptr;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace glowmere::platform
