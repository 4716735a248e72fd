/*
 * Runs coroutines on one io_context shared by the pool's threads. The work guard keeps run() from
 * returning while nothing is queued; stop() drops it, stops the context and joins. Failures reach
 * the handler through the completion of each spawned task.
 */
#include "platform/task_pool.hpp"

#include <pthread.h>

#include <algorithm>

#include <boost/asio/co_spawn.hpp>

#include "util/log.hpp"

namespace glowmere::platform {
namespace {

void log_task_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        log::error("async-pool", "task failed: {}", e.what());
    } catch (...) {
        log::error("async-pool", "task failed");
    }
}

}  // namespace

TaskPool::TaskPool(std::size_t threads, TaskFailureHandler on_failure)
    : work_(boost::asio::make_work_guard(context_)),
      on_failure_(on_failure ? std::move(on_failure) : TaskFailureHandler(log_task_failure)) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "async-pool");
            context_.run();
        });
    }
}

TaskPool::~TaskPool() { stop(); }

// Must be called from outside the pool, since a thread cannot join itself.
void TaskPool::stop() {
    work_.reset();
    context_.stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

std::size_t TaskPool::default_thread_count() {
    const unsigned hw = std::thread::hardware_concurrency();
    // An unknown count (0) gives 2, one core gives 2, three give 3 and sixteen give 4.
    return std::clamp<std::size_t>(hw == 0 ? 2 : hw, 2, 4);
}

void TaskPool::spawn(boost::asio::awaitable<void> task) {
    // The completion holds its own copy of the handler. A null pointer means the task ended
    // normally.
    boost::asio::co_spawn(context_, std::move(task), [handler = on_failure_](std::exception_ptr failure) {
        if (failure) handler(failure);
    });
}

}  // namespace glowmere::platform
