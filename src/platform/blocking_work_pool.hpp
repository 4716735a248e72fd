#pragma once

// A few threads for work that may hold a thread for long: a Lua script's
// top-level code runs up to its time budget. Asynchronous callers hand such
// work here and wait without holding a task-pool thread, so a flood of
// endless scripts queues here while the servers keep answering. The threads
// run below the process's priority, so on a busy machine such scripts do
// not take the cores from the render loop.

#include <cstddef>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/thread_priority.hpp"

namespace glowmere::platform {

class BlockingWorkPool {
public:
    static constexpr std::size_t kDefaultThreads = 2;

    explicit BlockingWorkPool(std::size_t threads = kDefaultThreads) : pool_(threads == 0 ? 1 : threads) {}
    ~BlockingWorkPool() { stop(); }
    BlockingWorkPool(const BlockingWorkPool&) = delete;
    BlockingWorkPool& operator=(const BlockingWorkPool&) = delete;

    // Waits for the work that runs now; queued work is dropped and its
    // callers never resume (they are ending with the application). Must not
    // be called from one of the pool's own threads. Safe to call twice.
    void stop() {
        pool_.stop();
        pool_.join();
    }

    // Runs `work` (a callable returning a value) on a thread of the pool and
    // resumes the caller on its own executor with the result. `work` must not
    // hold the last reference to this pool's owner.
    template <class Work>
    auto run(Work work) -> boost::asio::awaitable<decltype(work())> {
        using T = decltype(work());
        // co_spawn needs a default-constructible result.
        auto job = [](Work w) -> boost::asio::awaitable<std::optional<T>> {
            lower_this_thread_priority();
            co_return std::optional<T>(w());
        };
        auto running = boost::asio::co_spawn(pool_.get_executor(), job(std::move(work)), boost::asio::use_awaitable);
        std::optional<T> result = co_await std::move(running);
        co_return std::move(*result);
    }

private:
    boost::asio::thread_pool pool_;
};

}  // namespace glowmere::platform
