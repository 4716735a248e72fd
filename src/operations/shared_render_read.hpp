#pragma once

// A read of the render loop's state that any number of readers share, so
// that readers never take the places in the render queue that commands need:
// at most one query of a kind is in the queue at a time.
//
// The render loop takes its queue in order, so a query's answer shows every
// command that went into the queue before it. A reader therefore takes the
// answer of the query in flight only when that query went in after every
// command sent before the reader began (its number is at least the count of
// sends the reader saw, which counts the query itself when it was the last
// message sent); a read that starts after an accepted command thus sees its
// effect. Otherwise the reader waits until that query is answered and then
// joins the next one, which the first such reader sends. An answer given
// before a reader began is never handed to it.

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "engine/render_reply_async.hpp"
#include "operations/operation_error.hpp"

namespace glowmere::operations {

template <class Answer>
class SharedRenderRead {
public:
    // `sent_before`: the render queue's count of sends when the reader began.
    // `send_query(engine::ReplySender<Answer>)` offers the query without
    // waiting and gives the number the queue gave it, or the send's error.
    // Errors: the send's, ReplyDropped, ReplyTimedOut when `deadline` passes
    // first. Every reader of a query waits on its one notice.
    template <class SendQuery>
    boost::asio::awaitable<OpResult<Answer>> read(std::uint64_t sent_before,
                                                  std::chrono::steady_clock::time_point deadline,
                                                  SendQuery send_query) {
        for (;;) {
            auto joined = join_or_send(sent_before, send_query);
            if (!joined) co_return util::Err(std::move(joined).error());
            const bool covers = joined->number >= sent_before;
            auto waiting = engine::await_render_reply_until(std::move(joined->reply), deadline);
            auto reply = co_await std::move(waiting);
            if (reply.outcome == engine::ReplyOutcome::TimedOut) co_return op_err(ErrorKind::ReplyTimedOut);
            if (!covers) continue;  // answered before what this reader must see: the next one
            if (reply.outcome == engine::ReplyOutcome::Dropped) co_return op_err(ErrorKind::ReplyDropped);
            co_return std::move(*reply.value);
        }
    }

private:
    struct Flight {
        std::uint64_t number = 0;  // the query's place in the queue's order of sends
        engine::PendingReply<std::shared_future<Answer>> reply;
    };

    static bool answered(const Flight& flight) { return engine::reply_ready(flight.reply.answer); }

    // The query still in flight (one query per kind in the queue at most),
    // or the last one when it went in after the reader began (so its answer
    // is no older than the reader); else a new one.
    template <class SendQuery>
    OpResult<Flight> join_or_send(std::uint64_t sent_before, SendQuery& send_query) {
        std::lock_guard lock(mutex_);
        if (current_ && (current_->number > sent_before || !answered(*current_))) return *current_;
        auto reply = engine::make_render_reply<Answer>();
        Flight next{0, engine::share_reply(std::move(reply.pending))};
        auto sent = send_query(std::move(reply.sender));
        if (!sent) return util::Err(std::move(sent).error());
        next.number = *sent;
        current_ = next;
        return next;
    }

    std::mutex mutex_;
    std::optional<Flight> current_;
};

}  // namespace glowmere::operations
