#pragma once

// The wake-up of a render-loop reply: a one-shot notice the reply's sender
// fires once, when the render thread answers it or drops it unanswered.
// Readers wait on it asynchronously; firing posts each waiting handler to its
// own executor, so a reader resumes once per answer instead of polling.
// Registration and the fired check share one mutex: no wake-up is lost.
//
// Lifetime: a stored handler owns its waiting coroutine and holds work on its
// executor, so every notice must fire before that io_context is destroyed:
// the render loop (which drops every pending reply) stops before the task pool.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/append.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/system/error_code.hpp>

namespace glowmere::engine {

class ReplyNotice : public std::enable_shared_from_this<ReplyNotice> {
public:
    using Signature = void(boost::system::error_code);

    // Completes with success once the notice has fired (at once when it
    // already has), or with operation_aborted when the wait is cancelled
    // first (the handler's cancellation slot). Never completes inline: the
    // handler runs on its associated executor. The notice must be owned by a
    // shared_ptr (make_shared).
    template <class Token>
    auto async_wait(Token&& token) {
        return boost::asio::async_initiate<Token, Signature>(
            [self = shared_from_this()](auto handler) { self->start(std::move(handler)); }, token);
    }

    // Wakes every waiter, and every later one at once. Any thread; only the
    // first call does anything.
    void fire();

    bool fired() const;

private:
    // A waiter's handler, erased: calling it from any thread posts the
    // handler with the outcome to the handler's own executor.
    using PostCompletion = boost::asio::any_completion_handler<Signature>;
    struct Waiter {
        std::uint64_t id = 0;
        PostCompletion complete;

        Waiter(std::uint64_t i, PostCompletion c) : id(i), complete(std::move(c)) {}
        Waiter(Waiter&&) noexcept = default;
        // Boost 1.81's move assignment of any_completion_handler recurses
        // without end: built from a moved one instead.
        Waiter& operator=(Waiter&& other) noexcept {
            id = other.id;
            PostCompletion(std::move(other.complete)).swap(complete);
            return *this;
        }
    };

    // Left in the handler's cancellation slot after completion, as Asio's own
    // operations leave theirs: a later signal finds no waiter and does
    // nothing, and the slot is never touched from the firing thread.
    struct CancelWait {
        std::weak_ptr<ReplyNotice> notice;
        std::uint64_t id = 0;
        void operator()(boost::asio::cancellation_type_t type) const {
            if (type == boost::asio::cancellation_type::none) return;
            if (auto owner = notice.lock()) owner->cancel(id);
        }
    };

    template <class Handler>
    static PostCompletion posting(Handler handler) {
        // Tracked work: a run() of the reader's io_context waits for the answer.
        auto work = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                        boost::asio::execution::outstanding_work.tracked);
        return PostCompletion([handler = std::move(handler), work](boost::system::error_code ec) mutable {
            boost::asio::post(work, boost::asio::append(std::move(handler), ec));
        });
    }

    template <class Handler>
    void start(Handler handler) {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        std::unique_lock lock(mutex_);
        if (fired_) {
            lock.unlock();
            posting(std::move(handler))(boost::system::error_code{});
            return;
        }
        const auto id = next_id_++;
        // Installed before the handler becomes reachable from the firing
        // thread: once it is, it may complete and its slot go away.
        if (slot.is_connected()) slot.template emplace<CancelWait>(CancelWait{weak_from_this(), id});
        waiters_.push_back(Waiter{id, posting(std::move(handler))});
    }

    void cancel(std::uint64_t id);

    mutable std::mutex mutex_;
    bool fired_ = false;
    std::uint64_t next_id_ = 0;
    std::vector<Waiter> waiters_;
};

}  // namespace glowmere::engine
