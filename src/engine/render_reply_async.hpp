#pragma once

// The waiting side of a render-thread reply for asynchronous callers: the
// calling coroutine is suspended (no pool thread is blocked) until the render
// thread has answered or dropped the reply.

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace glowmere::engine {

// The answer, or none when the render thread dropped the reply unanswered
// (its queue was closed with the message still in it). No time limit.
template <class T>
boost::asio::awaitable<std::optional<T>> await_render_reply(std::future<T> reply) {
    // The render thread answers at the top of its next frame; polling at
    // 1 ms needs no wake-up path from the render thread into the run time,
    // the same trade the waiting send makes.
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    while (reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        timer.expires_after(std::chrono::milliseconds(1));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
    try {
        co_return std::optional<T>(reply.get());
    } catch (const std::future_error&) {
        co_return std::nullopt;
    }
}

enum class ReplyOutcome { Answered, Dropped, TimedOut };

template <class T>
struct TimedReply {
    ReplyOutcome outcome = ReplyOutcome::TimedOut;
    std::optional<T> value;  // set when answered
};

// As above, but gives up at `deadline` (monotonic clock). The reply is looked
// at before the deadline is, so an answer present at the deadline counts.
// `Future` is a std::future, or a std::shared_future that several waiters
// hold copies of (each gets a copy of the answer).
template <class Future, class T = std::decay_t<decltype(std::declval<Future&>().get())>>
boost::asio::awaitable<TimedReply<T>> await_render_reply_until(Future reply,
                                                               std::chrono::steady_clock::time_point deadline) {
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    while (reply.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) co_return TimedReply<T>{ReplyOutcome::TimedOut, std::nullopt};
        timer.expires_after(
            std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(1), deadline - now));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
    try {
        co_return TimedReply<T>{ReplyOutcome::Answered, std::optional<T>(reply.get())};
    } catch (const std::future_error&) {
        co_return TimedReply<T>{ReplyOutcome::Dropped, std::nullopt};
    }
}

}  // namespace glowmere::engine
