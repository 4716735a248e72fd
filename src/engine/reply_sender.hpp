#pragma once

// A single-use render-loop reply. The render thread answers through the
// ReplySender at most once; the requester holds the PendingReply: the answer
// to come and the notice the sender fires when it answers or is dropped
// unanswered (then the requester sees std::future_error, broken promise).

#include <future>
#include <memory>
#include <utility>

#include "engine/reply_notice.hpp"

namespace glowmere::engine {

template <class T>
class ReplySender {
public:
    ReplySender() = default;
    // Without a notice: for requesters that wait on the future itself.
    ReplySender(std::promise<T>&& promise) : promise_(std::move(promise)) {}  // NOLINT: implicit on purpose
    ReplySender(std::promise<T>&& promise, std::shared_ptr<ReplyNotice> notice)
        : notice_(std::move(notice)), promise_(std::move(promise)) {}
    ReplySender(ReplySender&&) noexcept = default;
    // The sender replaced is dropped as a destroyed one is.
    ReplySender& operator=(ReplySender&& other) noexcept {
        ReplySender replaced(std::move(other));
        std::swap(promise_, replaced.promise_);
        std::swap(notice_.notice, replaced.notice_.notice);
        return *this;
    }

    // The answer, then the wake-up. Throws std::future_error as
    // std::promise::set_value does (answered already, or moved from).
    void set_value(const T& value) {
        promise_.set_value(value);
        notice_.fire_now();
    }
    void set_value(T&& value) {
        promise_.set_value(std::move(value));
        notice_.fire_now();
    }

private:
    struct FiresWhenDestroyed {
        std::shared_ptr<ReplyNotice> notice;

        FiresWhenDestroyed() = default;
        explicit FiresWhenDestroyed(std::shared_ptr<ReplyNotice> n) : notice(std::move(n)) {}
        FiresWhenDestroyed(FiresWhenDestroyed&& other) noexcept : notice(std::move(other.notice)) {}
        FiresWhenDestroyed& operator=(FiresWhenDestroyed&&) = delete;
        ~FiresWhenDestroyed() { fire_now(); }

        void fire_now() {
            if (auto fired = std::move(notice)) fired->fire();
        }
    };

    // Declared first, destroyed last: an unanswered promise is broken before
    // the waiters wake, so a woken waiter always finds its future ready.
    FiresWhenDestroyed notice_;
    std::promise<T> promise_;
};

// The requester's side of a reply. `Future` is a std::future, or a
// std::shared_future that several waiters hold copies of.
template <class Future>
struct PendingReply {
    Future answer;
    std::shared_ptr<ReplyNotice> notice;
};

template <class T>
struct RenderReply {
    ReplySender<T> sender;  // goes to the render thread in the query
    PendingReply<std::future<T>> pending;
};

template <class T>
RenderReply<T> make_render_reply() {
    auto notice = std::make_shared<ReplyNotice>();
    std::promise<T> promise;
    PendingReply<std::future<T>> pending{promise.get_future(), notice};
    return RenderReply<T>{ReplySender<T>(std::move(promise), std::move(notice)), std::move(pending)};
}

// One reply for many waiters.
template <class T>
PendingReply<std::shared_future<T>> share_reply(PendingReply<std::future<T>> pending) {
    return PendingReply<std::shared_future<T>>{pending.answer.share(), std::move(pending.notice)};
}

}  // namespace glowmere::engine
