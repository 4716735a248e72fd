/*
 * Counts bytes in use against a fixed limit, with one mutex guarding the count and the line of
 * waiters. A Share grows through take, which either adds the bytes or queues a wake; give
 * subtracts them and calls the wakes that now fit. Waking reserves nothing, so the woken side must
 * call grow_to again and may fail again.
 */
#include "platform/http/body_budget.hpp"

#include <algorithm>
#include <utility>

namespace glowmere::platform::http {

std::size_t BodyBudget::in_use() {
    std::lock_guard lock(mutex_);
    return in_use_;
}

bool BodyBudget::take(std::size_t bytes, Wake wake, std::uint64_t& waiting) {
    std::lock_guard lock(mutex_);
    // Subtracting avoids the overflow that in_use_ + bytes could hit; in_use_ never exceeds limit_
    // here.
    if (bytes <= limit_ - in_use_) {
        in_use_ += bytes;
        return true;
    }
    if (wake) {
        waiting = next_waiter_++;
        waiters_.push_back({waiting, bytes, std::move(wake)});
    }
    return false;
}

void BodyBudget::withdraw(std::uint64_t waiting) {
    std::lock_guard lock(mutex_);
    std::erase_if(waiters_, [waiting](const Waiter& w) { return w.id == waiting; });
}

// Wakes the first waiters, in the order they came, as long as together they
// fit in the room now free; the rest wait on, so a give wakes few.
void BodyBudget::give(std::size_t bytes) {
    std::vector<Wake> woken;
    {
        std::lock_guard lock(mutex_);
        in_use_ -= bytes;
        std::size_t room = limit_ - in_use_;
        auto it = waiters_.begin();
        // Stops at the first that does not fit: with room 50 and needs 30, 30, 10, only the first
        // wakes.
        while (it != waiters_.end() && it->bytes <= room) {
            room -= it->bytes;
            woken.push_back(std::move(it->wake));
            ++it;
        }
        waiters_.erase(waiters_.begin(), it);
    }
    // Called after the lock is released, so a wake may use the budget without deadlock.
    for (auto& wake : woken) wake();
}

BodyBudget::Share::Share(Share&& other) noexcept
    : budget_(std::move(other.budget_)),
      bytes_(std::exchange(other.bytes_, 0)),
      waiting_(std::exchange(other.waiting_, 0)) {}

BodyBudget::Share& BodyBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        // Must precede the new budget_, since the bytes belong to the old one.
        give_back();
        budget_ = std::move(other.budget_);
        bytes_ = std::exchange(other.bytes_, 0);
        waiting_ = std::exchange(other.waiting_, 0);
    }
    return *this;
}

BodyBudget::Share::~Share() { give_back(); }

void BodyBudget::Share::give_back() {
    stop_waiting();
    if (budget_ && bytes_ != 0) budget_->give(bytes_);
    bytes_ = 0;
}

void BodyBudget::Share::stop_waiting() {
    if (budget_ && waiting_ != 0) budget_->withdraw(waiting_);
    waiting_ = 0;
}

bool BodyBudget::Share::grow_to(std::size_t bytes, Wake wake) {
    if (!budget_) return false;
    if (bytes <= bytes_) return true;
    // Keeps at most one waiter per share; a retry queues at the back.
    stop_waiting();
    if (!budget_->take(bytes - bytes_, std::move(wake), waiting_)) return false;
    bytes_ = bytes;
    return true;
}

}  // namespace glowmere::platform::http
