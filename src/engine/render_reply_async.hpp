#pragma once

// The waiting side of a render-thread reply for asynchronous callers: the
// calling coroutine is suspended (no pool thread is blocked) until the reply's
// notice fires, when the render thread has answered or dropped the reply, and
// resumes once on its own executor.

#include <chrono>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "engine/reply_sender.hpp"

namespace glowmere::engine {

template <class Future>
bool reply_ready(const Future& answer) {
    return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The answer, or none when the render thread dropped the reply unanswered
// (its queue was closed with the message still in it). No time limit.
template <class T>
boost::asio::awaitable<std::optional<T>> await_render_reply(PendingReply<std::future<T>> reply) {
    if (!reply_ready(reply.answer)) {
        auto woken = reply.notice->async_wait(boost::asio::use_awaitable);
        co_await std::move(woken);
    }
    try {
        co_return std::optional<T>(reply.answer.get());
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
boost::asio::awaitable<TimedReply<T>> await_render_reply_until(PendingReply<Future> reply,
                                                               std::chrono::steady_clock::time_point deadline) {
    if (!reply_ready(reply.answer)) {
        if (std::chrono::steady_clock::now() >= deadline) co_return TimedReply<T>{ReplyOutcome::TimedOut, std::nullopt};
        // The notice or the deadline, whichever comes first; the other is
        // cancelled (a cancelled notice wait leaves nothing behind). Both
        // complete on this coroutine's executor.
        auto executor = co_await boost::asio::this_coro::executor;
        boost::asio::steady_timer timer(executor, deadline);
        auto group = boost::asio::experimental::make_parallel_group(
            reply.notice->async_wait(boost::asio::bind_executor(executor, boost::asio::deferred)),
            timer.async_wait(boost::asio::deferred));
        auto first = group.async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
        const auto ended = co_await std::move(first);
        // Neither ended by itself: the caller's wait was cancelled, as a
        // cancelled timer wait reports it.
        if (std::get<1>(ended) == boost::asio::error::operation_aborted &&
            std::get<2>(ended) == boost::asio::error::operation_aborted)
            throw boost::system::system_error(boost::asio::error::operation_aborted);
        if (!reply_ready(reply.answer)) co_return TimedReply<T>{ReplyOutcome::TimedOut, std::nullopt};
    }
    try {
        co_return TimedReply<T>{ReplyOutcome::Answered, std::optional<T>(reply.answer.get())};
    } catch (const std::future_error&) {
        co_return TimedReply<T>{ReplyOutcome::Dropped, std::nullopt};
    }
}

}  // namespace glowmere::engine
