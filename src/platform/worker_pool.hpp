#pragma once

// A small process-wide set of worker threads for the parallel parts of a
// frame (Lua runs, ranges of a built-in effect). Starting eight threads per
// frame costs milliseconds on a busy machine; waking parked ones costs far less. The calling thread takes runs
// itself while it waits, so a frame always finishes, even when every worker
// is busy with another caller's frame or none could be started.

#include <condition_variable>
#include <cstddef>
#include <exception>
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

    // Calls f(k) for every k in [0, count) as run() does; a call may throw:
    // once all calls have returned, the exception of the lowest k that threw
    // is rethrown here. Allocates nothing.
    template <class F>
    void run_each(std::size_t count, F&& f);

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

template <class F>
void WorkerPool::run_each(std::size_t count, F&& f) {
    struct Each {
        explicit Each(F* callable) : f(callable) {}
        F* f;
        std::mutex mutex;  // taken only by a call that threw
        std::size_t failed_at = static_cast<std::size_t>(-1);
        std::exception_ptr failure;
    };
    Each each(&f);
    run(
        count,
        [](void* context, std::size_t k) {
            auto& each = *static_cast<Each*>(context);
            try {
                (*each.f)(k);
            } catch (...) {
                std::lock_guard lock(each.mutex);
                if (k < each.failed_at) {
                    each.failed_at = k;
                    each.failure = std::current_exception();
                }
            }
        },
        &each);
    if (each.failure) std::rethrow_exception(each.failure);
}

}  // namespace glowmere::platform
