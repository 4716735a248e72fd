#include "platform/task_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>

#include <boost/asio/co_spawn.hpp>

#include "app/panic.hpp"

namespace glowmere::platform {

TaskPool::TaskPool(std::size_t threads) : work_(boost::asio::make_work_guard(context_)) {
    threads = std::max<std::size_t>(threads, 1);
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] {
            pthread_setname_np(pthread_self(), "async-pool");
            context_.run();
        });
    }
}

TaskPool::~TaskPool() {
    work_.reset();
    context_.stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

std::size_t TaskPool::default_thread_count() {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hw == 0 ? 2 : hw, 2, 4);
}

void TaskPool::spawn(boost::asio::awaitable<void> task) {
    boost::asio::co_spawn(context_, std::move(task), [](std::exception_ptr failure) {
        if (!failure) return;
        try {
            std::rethrow_exception(failure);
        } catch (const app::Panic&) {
            // already reported by panic()
        } catch (const std::exception& e) {
            app::report_panic(app::kUnknownLocation, e.what());
        } catch (...) {
            app::report_panic(app::kUnknownLocation, app::kNonStringPayload);
        }
    });
}

}  // namespace glowmere::platform
