#pragma once

// The memory one server lets large request bodies hold at a time, shared by
// every connection: a body takes its share before its bytes are read and
// gives it back once its request has been answered. Thread-safe.

#include <atomic>
#include <cstddef>
#include <memory>

namespace glowmere::platform::http {

class BodyBudget : public std::enable_shared_from_this<BodyBudget> {
public:
    explicit BodyBudget(std::size_t limit) : limit_(limit) {}
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    // What one body holds; given back when it goes.
    class Share {
    public:
        Share() = default;
        explicit Share(std::shared_ptr<BodyBudget> budget) : budget_(std::move(budget)) {}
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

        // Holds `bytes` in all when they fit beside the other shares; false
        // (and the share unchanged) when they do not.
        bool grow_to(std::size_t bytes);
        std::size_t bytes() const { return bytes_; }

    private:
        void give_back();
        std::shared_ptr<BodyBudget> budget_;
        std::size_t bytes_ = 0;
    };

    Share share() { return Share(shared_from_this()); }
    std::size_t limit() const { return limit_; }
    std::size_t in_use() const { return in_use_.load(); }

private:
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { in_use_.fetch_sub(bytes); }

    const std::size_t limit_;
    std::atomic<std::size_t> in_use_{0};
};

}  // namespace glowmere::platform::http
