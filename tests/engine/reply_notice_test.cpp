// The one-shot notice a render-loop reply fires: a waiter completes once, on
// its own executor and never inside the call that woke it; a cancelled wait
// leaves nothing behind; a waiting handler keeps its io_context running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "engine/reply_notice.hpp"

using namespace glowmere::engine;
namespace asio = boost::asio;
using boost::system::error_code;
using namespace std::chrono_literals;

namespace {

// What became of one wait.
struct Outcome {
    int calls = 0;
    error_code ec;
};

auto record(asio::io_context& io, Outcome& out) {
    return asio::bind_executor(io, [&out](error_code ec) {
        ++out.calls;
        out.ec = ec;
    });
}

}  // namespace

TEST(ReplyNotice, AWaitCompletesOnceOnItsExecutorNeverInline) {
    struct Case {
        const char* name;
        bool fired_before_wait;
    };
    for (const Case& c : {Case{"fired before the wait", true}, Case{"fired while waiting", false}}) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        auto notice = std::make_shared<ReplyNotice>();
        Outcome out;
        if (c.fired_before_wait) notice->fire();
        notice->async_wait(record(io, out));
        notice->fire();
        notice->fire();           // only the first fire counts
        EXPECT_EQ(out.calls, 0);  // posted, not run inside async_wait or fire
        io.run();
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.ec);
        EXPECT_TRUE(notice->fired());
    }
}

TEST(ReplyNotice, OneFireFromAnotherThreadWakesEveryWaiterOnce) {
    asio::io_context io;
    auto notice = std::make_shared<ReplyNotice>();
    std::vector<Outcome> outs(64);
    for (auto& out : outs) notice->async_wait(record(io, out));
    // run() keeps going while the waiters are stored: they hold work on io.
    std::thread render([&] {
        std::this_thread::sleep_for(20ms);
        notice->fire();
    });
    io.run();
    render.join();
    for (const auto& out : outs) {
        EXPECT_EQ(out.calls, 1);
        EXPECT_FALSE(out.ec);
    }
}

TEST(ReplyNotice, ACancelledWaitIsAbortedAndALaterFireTouchesNothing) {
    asio::io_context io;
    auto notice = std::make_shared<ReplyNotice>();
    asio::cancellation_signal cancel;
    Outcome cancelled, kept;
    notice->async_wait(asio::bind_cancellation_slot(cancel.slot(), record(io, cancelled)));
    notice->async_wait(record(io, kept));

    cancel.emit(asio::cancellation_type::terminal);
    EXPECT_EQ(cancelled.calls, 0);  // posted, not run inside emit
    io.poll();
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_EQ(cancelled.ec, asio::error::operation_aborted);

    notice->fire();
    io.restart();
    EXPECT_EQ(io.poll(), 1u);  // the other waiter only
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_FALSE(kept.ec);

    // A signal after the wait ended finds nothing to cancel.
    cancel.emit(asio::cancellation_type::terminal);
    io.restart();
    EXPECT_EQ(io.poll(), 0u);
}

TEST(ReplyNotice, AWaiterOnAStrandRunsOnIt) {
    asio::io_context io;
    auto strand = asio::make_strand(io);
    auto notice = std::make_shared<ReplyNotice>();
    std::atomic<int> on_strand{0}, calls{0};
    for (int i = 0; i < 8; ++i) {
        notice->async_wait(asio::bind_executor(strand, [&](error_code) {
            ++calls;
            if (strand.running_in_this_thread()) ++on_strand;
        }));
    }
    std::thread render([&] { notice->fire(); });
    std::vector<std::thread> pool;
    for (int i = 0; i < 3; ++i) pool.emplace_back([&] { io.run(); });
    render.join();
    for (auto& t : pool) t.join();
    EXPECT_EQ(calls.load(), 8);
    EXPECT_EQ(on_strand.load(), 8);
}
