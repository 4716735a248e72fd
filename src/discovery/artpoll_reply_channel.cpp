/*
 * Passes nodes from publishers to any number of receivers through a fixed ring of slots guarded by
 * one mutex. Publishing fills a slot, advances the tail and rings each receiver's bell; each
 * receiver keeps its own sequence number, copies records out at its own pace and tells from its
 * distance to the tail whether it was overtaken. A bell carries no data, so waking up only means
 * looking again. Channel and receivers share the state, so a receiver may outlive the channel.
 */
#include "discovery/artpoll_reply_channel.hpp"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace glowmere::discovery {

namespace asio = boost::asio;

// A receiver's doorbell: the publisher rings it without waiting (one pending
// ring is enough, the receiver re-reads the ring buffer after every wake-up).
struct ArtPollReplyReceiver::Waiter {
    explicit Waiter(asio::any_io_executor executor) : bell(std::move(executor), 1) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code)> bell;
    std::uint64_t next = 0;  // sequence number of the next record to read
};

struct ArtPollReplyChannel::Shared {
    // At least one slot, because the slot index is taken modulo the size.
    explicit Shared(std::size_t capacity) : slots(std::max<std::size_t>(capacity, 1)) {}

    mutable std::mutex mutex;
    std::vector<protocol::ArtNetNode> slots;  // record n lives in slots[n % size]
    // Counts on without wrapping at the slot count: with 256 slots, records 44 and 300 both use
    // slot 44, and the later one overwrites the earlier.
    std::uint64_t tail = 0;                   // sequence number of the next record published
    bool closed = false;
    std::vector<std::shared_ptr<ArtPollReplyReceiver::Waiter>> waiters;

    // Call with the mutex held, as it walks the waiter list. A try_send refused because a ring is
    // already pending needs no handling.
    void ring_all() {
        for (auto& w : waiters) w->bell.try_send(boost::system::error_code{});
    }
};

ArtPollReplyChannel::ArtPollReplyChannel(std::size_t capacity) : shared_(std::make_shared<Shared>(capacity)) {}

// Receivers still waiting hold the shared state themselves; closing wakes them instead of leaving
// them to sit out their deadline.
ArtPollReplyChannel::~ArtPollReplyChannel() { close(); }

std::size_t ArtPollReplyChannel::publish(const protocol::ArtNetNode& node) {
    std::lock_guard lock(shared_->mutex);
    // With nobody subscribed the tail stays where it is and the record is not stored.
    if (shared_->closed || shared_->waiters.empty()) return 0;
    // Copy-assigning into the slot reuses the strings' and lists' storage.
    shared_->slots[shared_->tail % shared_->slots.size()] = node;
    ++shared_->tail;
    shared_->ring_all();
    return shared_->waiters.size();
}

void ArtPollReplyChannel::close() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return;
    shared_->closed = true;
    shared_->ring_all();
}

std::unique_ptr<ArtPollReplyReceiver> ArtPollReplyChannel::subscribe(asio::any_io_executor executor) {
    auto waiter = std::make_shared<ArtPollReplyReceiver::Waiter>(std::move(executor));
    {
        std::lock_guard lock(shared_->mutex);
        // Read under the same lock that adds the waiter, so no record can slip in between: older
        // ones are skipped, later ones all count for this receiver.
        waiter->next = shared_->tail;
        shared_->waiters.push_back(waiter);
    }
    return std::unique_ptr<ArtPollReplyReceiver>(new ArtPollReplyReceiver(shared_, std::move(waiter)));
}

std::size_t ArtPollReplyChannel::receiver_count() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->waiters.size();
}

ArtPollReplyReceiver::ArtPollReplyReceiver(std::shared_ptr<ArtPollReplyChannel::Shared> shared,
                                           std::shared_ptr<Waiter> waiter)
    : shared_(std::move(shared)), waiter_(std::move(waiter)) {}

ArtPollReplyReceiver::~ArtPollReplyReceiver() {
    std::lock_guard lock(shared_->mutex);
    auto& w = shared_->waiters;
    // Under the mutex, so a publisher never walks the list while it shrinks.
    w.erase(std::remove(w.begin(), w.end(), waiter_), w.end());
}

std::optional<Received> ArtPollReplyReceiver::try_receive() {
    std::lock_guard lock(shared_->mutex);
    const std::uint64_t capacity = shared_->slots.size();
    const std::uint64_t tail = shared_->tail;
    // With 256 slots, tail 300 and next 10, the reader is 290 behind: the oldest record kept is
    // 44, Lagged reports 34 dropped and reading resumes at 44. Exactly 256 behind is still
    // complete.
    if (tail - waiter_->next > capacity) {
        // Overwritten before we read them: skip to the oldest record kept.
        const std::uint64_t oldest = tail - capacity;
        const Lagged lagged{oldest - waiter_->next};
        waiter_->next = oldest;
        return lagged;
    }
    // Copied out under the lock, before a publisher can reuse the slot. Testing for records ahead
    // of `closed` lets a receiver finish the backlog first.
    if (waiter_->next < tail) return shared_->slots[waiter_->next++ % capacity];
    if (shared_->closed) return ChannelClosed{};
    return std::nullopt;
}

asio::awaitable<Received> ArtPollReplyReceiver::receive_until(std::chrono::steady_clock::time_point deadline) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(waiter_->bell.get_executor());
    for (;;) {
        // Looks before waiting, so a record already there is returned even past the deadline. A
        // bell left over from a record read earlier costs just one more round.
        if (auto received = try_receive()) co_return std::move(*received);
        if (std::chrono::steady_clock::now() >= deadline) co_return ReceiveTimedOut{};
        timer.expires_at(deadline);
        // A ring between the look above and this wait is not lost, since the bell stores one.
        // as_tuple turns the cancellation of the losing wait into an error code instead of an
        // exception.
        auto ring = waiter_->bell.async_receive(asio::as_tuple(asio::use_awaitable));
        auto expiry = timer.async_wait(asio::as_tuple(asio::use_awaitable));
        auto first = std::move(ring) || std::move(expiry);
        auto woken = co_await std::move(first);
        if (woken.index() == 1) {
            // The timer won, but a record may have been published at the same moment, so look once
            // more before reporting a timeout.
            if (auto received = try_receive()) co_return std::move(*received);
            co_return ReceiveTimedOut{};
        }
    }
}

std::shared_ptr<ArtPollReplyChannel> new_artpoll_reply_channel() {
    return std::make_shared<ArtPollReplyChannel>(kArtPollReplyChannelCapacity);
}

const std::shared_ptr<ArtPollReplyChannel>& artpoll_reply_channel() {
    // Initialised once, safely against racing callers; never destroyed, so a
    // task still running while the process ends finds it intact.
    static const auto* channel = new std::shared_ptr<ArtPollReplyChannel>(new_artpoll_reply_channel());
    return *channel;
}

}  // namespace glowmere::discovery
