/*
 * Checks that work given to the pool runs on another thread and that the awaiting coroutine
 * continues on its own io_context. The test thread runs that context itself, and io.run() returns
 * once no coroutine is left to finish. The coroutines report through pointers to the test's local
 * variables, which stay valid because the test does not go on before io.run() returns.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/blocking_work_pool.hpp"

using glowmere::platform::BlockingWorkPool;
namespace asio = boost::asio;

namespace {

// Coroutines take what they use as parameters: a lambda's captures would not
// outlive the lambda object.
struct Threads {
    std::thread::id work, resumed;
};

asio::awaitable<std::optional<std::string>> run_and_note(BlockingWorkPool* pool, Threads* seen) {
    auto running = pool->run([seen] {
        seen->work = std::this_thread::get_id();
        return std::string("done");
    });
    std::string result = co_await std::move(running);
    seen->resumed = std::this_thread::get_id();
    co_return result;
}

asio::awaitable<void> wait_on_pool(BlockingWorkPool* pool, std::shared_future<void> released,
                                   std::vector<std::string>* order) {
    auto running = pool->run([released] {
        released.wait();
        return 1;
    });
    co_await std::move(running);
    order->push_back("long");
}

asio::awaitable<void> release_it(std::promise<void>* release, std::vector<std::string>* order) {
    order->push_back("other");
    release->set_value();
    co_return;
}

}  // namespace

TEST(BlockingWorkPool, RunsElsewhereAndResumesOnTheCallersContext) {
    BlockingWorkPool pool;
    asio::io_context io;
    Threads seen;
    auto done = asio::co_spawn(io, run_and_note(&pool, &seen), asio::use_future);
    io.run();
    EXPECT_EQ(*done.get(), "done");
    EXPECT_NE(seen.work, std::this_thread::get_id());
    // This thread is the only one that calls io.run(), so resuming on the context means resuming
    // here.
    EXPECT_EQ(seen.resumed, std::this_thread::get_id());
}

TEST(BlockingWorkPool, LongWorkLeavesTheCallersContextFree) {
    // The first task waits on the pool until the second, on the same
    // single-threaded context, has run: it holds no thread of the context.
    BlockingWorkPool pool;
    asio::io_context io;
    std::promise<void> release;
    std::vector<std::string> order;
    asio::co_spawn(io, wait_on_pool(&pool, release.get_future().share(), &order), asio::detached);
    asio::co_spawn(io, release_it(&release, &order), asio::detached);
    io.run();
    // The order does not depend on timing: "other" is pushed before the promise is set, and "long"
    // only after the wait on it has ended. If waiting for the pool blocked the context, release_it
    // would never start and io.run() would hang.
    EXPECT_EQ(order, (std::vector<std::string>{"other", "long"}));
}
