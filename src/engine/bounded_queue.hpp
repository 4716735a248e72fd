#pragma once

// A bounded multi-producer, single-consumer FIFO queue with a sending end that
// can be copied freely and one receiving end. The ring is allocated once; a
// send or receive only moves one value under a short mutex.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glowmere::engine {

// Whether a message got into the queue.
enum class QueueSendStatus { Sent, Full, Closed };
enum class RecvStatus { Message, Empty, Closed };

// The reason texts producers append to their own error prefix.
inline constexpr std::string_view kQueueFullReason = "no available capacity";
inline constexpr std::string_view kQueueClosedReason = "channel closed";

inline std::string_view send_failure_reason(QueueSendStatus status) {
    switch (status) {
        case QueueSendStatus::Full: return kQueueFullReason;
        case QueueSendStatus::Closed: return kQueueClosedReason;
        case QueueSendStatus::Sent: break;
    }
    return {};
}

// What a send gives back: on failure the message is handed back to the sender.
template <class T>
struct SendOutcome {
    QueueSendStatus status = QueueSendStatus::Sent;
    std::optional<T> rejected;
    // When sent: the message's place in the order of every send the queue
    // ever took (1 for the first), so a later reader can tell whether a
    // message went in behind the ones it has seen sent.
    std::uint64_t number = 0;

    bool sent() const { return status == QueueSendStatus::Sent; }
    std::string_view reason() const { return send_failure_reason(status); }
};

template <class T>
struct RecvOutcome {
    RecvStatus status = RecvStatus::Empty;
    std::optional<T> message;
};

namespace detail {

template <class T>
class QueueCore {
public:
    explicit QueueCore(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {}

    void add_sender() {
        std::lock_guard lock(mutex_);
        ++senders_;
    }
    void remove_sender() {
        std::lock_guard lock(mutex_);
        --senders_;
    }

    SendOutcome<T> try_send(T&& value) {
        std::unique_lock lock(mutex_);
        if (!receiver_alive_) return {QueueSendStatus::Closed, std::move(value)};
        if (count_ == ring_.size()) return {QueueSendStatus::Full, std::move(value)};
        return {QueueSendStatus::Sent, std::nullopt, push_locked(std::move(value))};
    }

    // As try_send, but a value that `replaces` says stands for the newest
    // queued one takes that one's place instead of a new place.
    template <class Replaces>
    SendOutcome<T> try_send_replacing_newest(T&& value, const Replaces& replaces) {
        std::unique_lock lock(mutex_);
        if (!receiver_alive_) return {QueueSendStatus::Closed, std::move(value)};
        if (count_ > 0) {
            auto& newest = ring_[(head_ + count_ - 1) % ring_.size()];
            if (replaces(*newest)) {
                // Still the newest, so it may take the next number.
                *newest = std::move(value);
                return {QueueSendStatus::Sent, std::nullopt, ++sent_};
            }
        }
        if (count_ == ring_.size()) return {QueueSendStatus::Full, std::move(value)};
        return {QueueSendStatus::Sent, std::nullopt, push_locked(std::move(value))};
    }

    bool receiver_alive() const {
        std::lock_guard lock(mutex_);
        return receiver_alive_;
    }

    SendOutcome<T> send_wait(T&& value) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return !receiver_alive_ || count_ < ring_.size(); });
        if (!receiver_alive_) return {QueueSendStatus::Closed, std::move(value)};
        return {QueueSendStatus::Sent, std::nullopt, push_locked(std::move(value))};
    }

    RecvOutcome<T> try_recv() {
        RecvOutcome<T> out;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) {
                out.status = senders_ == 0 ? RecvStatus::Closed : RecvStatus::Empty;
                return out;
            }
            auto& slot = ring_[head_];
            out.message.emplace(std::move(*slot));
            slot.reset();
            head_ = (head_ + 1) % ring_.size();
            --count_;
            out.status = RecvStatus::Message;
        }
        room_.notify_one();
        return out;
    }

    // The receiving end is gone: later sends fail, queued messages are dropped
    // (outside the lock, so their destructors may do anything).
    void close_receiver() {
        std::vector<std::optional<T>> dropped;
        {
            std::lock_guard lock(mutex_);
            receiver_alive_ = false;
            dropped.swap(ring_);
            count_ = 0;
            head_ = 0;
        }
        room_.notify_all();
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::size_t capacity() const { return capacity_; }
    std::uint64_t sent_count() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    std::uint64_t push_locked(T&& value) {
        ring_[(head_ + count_) % ring_.size()].emplace(std::move(value));
        ++count_;
        return ++sent_;
    }

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::vector<std::optional<T>> ring_;
    const std::size_t capacity_ = ring_.size();
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::size_t senders_ = 0;
    std::uint64_t sent_ = 0;  // messages ever sent, counting those that replaced one
    bool receiver_alive_ = true;
};

}  // namespace detail

template <class T>
class QueueReceiver;

// The sending end. Every copy feeds the same queue; the queue counts as closed
// for the receiver once every copy is gone and nothing is left in it.
template <class T>
class QueueSender {
public:
    QueueSender() = default;
    QueueSender(const QueueSender& other) : core_(other.core_) {
        if (core_) core_->add_sender();
    }
    QueueSender(QueueSender&& other) noexcept : core_(std::move(other.core_)) {}
    QueueSender& operator=(const QueueSender& other) {
        if (this != &other) {
            QueueSender copy(other);
            swap(copy);
        }
        return *this;
    }
    QueueSender& operator=(QueueSender&& other) noexcept {
        if (this != &other) {
            release();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    ~QueueSender() { release(); }

    explicit operator bool() const { return core_ != nullptr; }

    // Never waits: Full when every place is taken, Closed when the receiver is gone.
    SendOutcome<T> try_send(T value) const {
        if (!core_) return {QueueSendStatus::Closed, std::move(value)};
        return core_->try_send(std::move(value));
    }

    // Never waits, and takes no new place when the newest queued message is
    // one that `replaces(newest)` says the new one supersedes.
    template <class Replaces>
    SendOutcome<T> try_send_replacing_newest(T value, const Replaces& replaces) const {
        if (!core_) return {QueueSendStatus::Closed, std::move(value)};
        return core_->try_send_replacing_newest(std::move(value), replaces);
    }

    // Whether the receiving end is gone (or there never was a queue).
    bool closed() const { return !core_ || !core_->receiver_alive(); }

    // Blocks the calling thread until there is room; fails only when closed.
    SendOutcome<T> send_wait(T value) const {
        if (!core_) return {QueueSendStatus::Closed, std::move(value)};
        return core_->send_wait(std::move(value));
    }

    std::size_t queued() const { return core_ ? core_->size() : 0; }
    // How many sends the queue has taken so far: every message sent before
    // this call has a number at most this.
    std::uint64_t sent_count() const { return core_ ? core_->sent_count() : 0; }
    std::size_t capacity() const { return core_ ? core_->capacity() : 0; }

    void swap(QueueSender& other) noexcept { core_.swap(other.core_); }

private:
    template <class U>
    friend std::pair<QueueSender<U>, QueueReceiver<U>> make_bounded_queue(std::size_t);

    explicit QueueSender(std::shared_ptr<detail::QueueCore<T>> core) : core_(std::move(core)) { core_->add_sender(); }
    void release() {
        if (core_) {
            core_->remove_sender();
            core_.reset();
        }
    }

    std::shared_ptr<detail::QueueCore<T>> core_;
};

// The one receiving end; releasing it closes the queue for every sender.
template <class T>
class QueueReceiver {
public:
    QueueReceiver() = default;
    QueueReceiver(QueueReceiver&&) noexcept = default;
    QueueReceiver& operator=(QueueReceiver&& other) noexcept {
        if (this != &other) {
            release();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    QueueReceiver(const QueueReceiver&) = delete;
    QueueReceiver& operator=(const QueueReceiver&) = delete;
    ~QueueReceiver() { release(); }

    // Never blocks. Closed only when empty and no sending end remains.
    RecvOutcome<T> try_recv() {
        if (!core_) return {RecvStatus::Closed, std::nullopt};
        return core_->try_recv();
    }

    void release() {
        if (core_) {
            core_->close_receiver();
            core_.reset();
        }
    }

private:
    template <class U>
    friend std::pair<QueueSender<U>, QueueReceiver<U>> make_bounded_queue(std::size_t);

    explicit QueueReceiver(std::shared_ptr<detail::QueueCore<T>> core) : core_(std::move(core)) {}

    std::shared_ptr<detail::QueueCore<T>> core_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_bounded_queue(std::size_t capacity) {
    auto core = std::make_shared<detail::QueueCore<T>>(capacity);
    return {QueueSender<T>(core), QueueReceiver<T>(core)};
}

}  // namespace glowmere::engine
