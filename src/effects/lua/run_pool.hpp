#pragma once

// A small process-wide set of worker threads for the parallel Lua runs of a
// frame. Starting eight threads per frame costs milliseconds on a busy
// machine; waking parked ones costs far less. The calling thread takes runs
// itself while it waits, so a frame always finishes, even when every worker
// is busy with another caller's frame or none could be started.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace glowmere::effects::lua {

class RunPool {
public:
    using Task = void (*)(void* context, std::size_t index);

    // The shared pool, started on first use with `workers` threads.
    static RunPool& shared();

    explicit RunPool(std::size_t workers);
    ~RunPool();
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;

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

}  // namespace glowmere::effects::lua
