#include "platform/http/body_budget.hpp"

#include <utility>

namespace glowmere::platform::http {

bool BodyBudget::take(std::size_t bytes) {
    std::size_t used = in_use_.load();
    do {
        if (bytes > limit_ - used) return false;
    } while (!in_use_.compare_exchange_weak(used, used + bytes));
    return true;
}

BodyBudget::Share::Share(Share&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}

BodyBudget::Share& BodyBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        give_back();
        budget_ = std::move(other.budget_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

BodyBudget::Share::~Share() { give_back(); }

void BodyBudget::Share::give_back() {
    if (budget_ && bytes_ != 0) budget_->give(bytes_);
    bytes_ = 0;
}

bool BodyBudget::Share::grow_to(std::size_t bytes) {
    if (!budget_) return false;
    if (bytes <= bytes_) return true;
    if (!budget_->take(bytes - bytes_)) return false;
    bytes_ = bytes;
    return true;
}

}  // namespace glowmere::platform::http
