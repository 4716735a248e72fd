#pragma once

// The memory one server lets large request bodies hold at a time, shared by
// every connection: a body takes its share before its bytes are read and
// gives it back once its request has been answered. A body that does not fit
// asks to be told when room has been given back, and waits without reading.
// Thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glowmere::platform::http {

class BodyBudget : public std::enable_shared_from_this<BodyBudget> {
public:
    explicit BodyBudget(std::size_t limit) : limit_(limit) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // Called (once, on the thread that gave room back) when a waiting body
    // may fit now; it should only schedule the retry.
    using Wake = std::function<void()>;

    // What one body holds; given back when it goes.
    class Share {
    public:
        Share() = default;
        explicit Share(std::shared_ptr<BodyBudget> budget) : budget_(std::move(budget)) {}
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

        // Holds `bytes` in all when they fit beside the other shares; false
        // (and the share unchanged) when they do not. With `wake`, a body
        // that does not fit is registered to be woken when room is given
        // back (withdraw it with `stop_waiting`).
        bool grow_to(std::size_t bytes, Wake wake = {});
        void stop_waiting();
        std::size_t bytes() const { return bytes_; }

    private:
        void give_back();
        std::shared_ptr<BodyBudget> budget_;
        std::size_t bytes_ = 0;
        std::uint64_t waiting_ = 0;  // its place among the waiters, 0: none
    };

    Share share() { return Share(shared_from_this()); }
    std::size_t limit() const { return limit_; }
    std::size_t in_use();

private:
    struct Waiter {
        std::uint64_t id;
        std::size_t bytes;  // more it needs
        Wake wake;
    };
    // Takes `bytes` more, or (with `wake`) registers a waiter: its id, else 0.
    bool take(std::size_t bytes, Wake wake, std::uint64_t& waiting);
    void withdraw(std::uint64_t waiting);
    void give(std::size_t bytes);

    const std::size_t limit_;
    std::mutex mutex_;
    std::size_t in_use_ = 0;
    std::uint64_t next_waiter_ = 1;
    std::vector<Waiter> waiters_;  // in the order they came
};

}  // namespace glowmere::platform::http
