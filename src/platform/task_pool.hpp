#pragma once

// The async task pool: one Boost.Asio io_context run by a few threads. It
// carries the asynchronous commands, the start-up task and the servers.
// Bodies are C++20 coroutines; they never block a pool thread on a long wait.

#include <cstddef>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace glowmere::platform {

class TaskPool {
public:
    // Starts `threads` threads named "async-pool" (at least one).
    explicit TaskPool(std::size_t threads = default_thread_count());
    ~TaskPool();  // stops the context and joins the threads
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    static std::size_t default_thread_count();

    boost::asio::any_io_executor executor() { return context_.get_executor(); }
    boost::asio::io_context& context() { return context_; }

    // Starts a detached task. Nothing waits for it; an exception that ends it
    // is reported as a panic of that task and the rest of the program runs on.
    void spawn(boost::asio::awaitable<void> task);

private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace glowmere::platform
