#include "engine/live_slot_gate.hpp"

namespace glowmere::engine {

SlotTicket& SlotTicket::operator=(SlotTicket&& other) noexcept {
    if (this != &other) {
        release();
        gate_ = std::move(other.gate_);
    }
    return *this;
}

void SlotTicket::release() {
    if (!gate_) return;
    gate_->pending_.fetch_sub(1, std::memory_order_acq_rel);
    gate_.reset();
}

std::optional<SlotTicket> LiveSlotGate::reserve(bool replaces_all) {
    // The render thread counts a stored slot as held before it drops the
    // ticket, so held + on their way never undercounts.
    std::size_t pending = pending_.load(std::memory_order_acquire);
    do {
        if (!replaces_all && held_.load(std::memory_order_acquire) + pending >= cap_) return std::nullopt;
    } while (!pending_.compare_exchange_weak(pending, pending + 1, std::memory_order_acq_rel));
    return SlotTicket(shared_from_this());
}

void LiveSlotGate::publish_frame(std::size_t led_count, std::uint32_t target_fps) {
    led_count_.store(led_count, std::memory_order_relaxed);
    target_fps_.store(target_fps, std::memory_order_relaxed);
}

}  // namespace glowmere::engine
