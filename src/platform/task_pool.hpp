#pragma once

// The async task pool: one Boost.Asio io_context run by a few threads. It
// carries the asynchronous commands, the start-up task and the servers.
// Bodies are C++20 coroutines; they never block a pool thread on a long wait.

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace glowmere::platform {

// What becomes of an exception that ended a detached task.
using TaskFailureHandler = std::function<void(std::exception_ptr)>;

class TaskPool {
public:
    // Starts `threads` threads named "async-pool" (at least one). Without a
    // failure handler a failed task is logged at ERROR (target "async-pool").
    explicit TaskPool(std::size_t threads = default_thread_count(), TaskFailureHandler on_failure = {});
    ~TaskPool();  // stop()
    // Stops the context and joins the threads; tasks still waiting never
    // resume. Safe to call more than once.
    void stop();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    static std::size_t default_thread_count();

    boost::asio::any_io_executor executor() { return context_.get_executor(); }
    boost::asio::io_context& context() { return context_; }

    // Starts a detached task. Nothing waits for it; an exception that ends it
    // goes to the failure handler and the rest of the program runs on.
    void spawn(boost::asio::awaitable<void> task);

private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
    TaskFailureHandler on_failure_;
};

}  // namespace glowmere::platform
