#pragma once

// What the producers of live slots share with the render thread: how many
// slots the render thread holds and how many starts are on their way to it,
// so a start past the cap is refused before it is sent; and the frame facts
// (LED count, target fps) a new script is tried against before it is sent.
// The render thread publishes; producers read and take tickets, lock-free.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace glowmere::engine {

// Live effect slots the render loop holds at most. A real show layers a
// handful of effects per fixture group; every slot costs render time.
inline constexpr std::size_t kMaxLiveSlots = 64;

class LiveSlotGate;

// One start on its way to the render thread. It counts against the cap until
// it is dropped: by the render thread once the slot is stored (and counted
// as held), or with the message when the send fails.
class SlotTicket {
public:
    SlotTicket() = default;  // holds nothing (starts that bypass the gate)
    SlotTicket(SlotTicket&& other) noexcept : gate_(std::move(other.gate_)) {}
    SlotTicket& operator=(SlotTicket&& other) noexcept;
    SlotTicket(const SlotTicket&) = delete;
    SlotTicket& operator=(const SlotTicket&) = delete;
    ~SlotTicket() { release(); }

    void release();

private:
    friend class LiveSlotGate;
    explicit SlotTicket(std::shared_ptr<LiveSlotGate> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<LiveSlotGate> gate_;
};

class LiveSlotGate : public std::enable_shared_from_this<LiveSlotGate> {
public:
    explicit LiveSlotGate(std::size_t cap = kMaxLiveSlots) : cap_(cap) {}

    // A ticket for one more slot; none when the slots held and on their way
    // already reach the cap. A start that replaces every slot (one without
    // target fixtures) is never refused. The gate must be owned by a shared_ptr.
    std::optional<SlotTicket> reserve(bool replaces_all);

    // Render thread: the number of slots it holds after a change.
    void publish_slots(std::size_t held) { held_.store(held, std::memory_order_release); }
    // Render thread: the LED count and target frame rate in force.
    void publish_frame(std::size_t led_count, std::uint32_t target_fps);

    std::size_t cap() const { return cap_; }
    std::size_t held() const { return held_.load(std::memory_order_acquire); }
    std::size_t on_their_way() const { return pending_.load(std::memory_order_acquire); }
    std::size_t led_count() const { return led_count_.load(std::memory_order_relaxed); }
    std::uint32_t target_fps() const { return target_fps_.load(std::memory_order_relaxed); }

private:
    friend class SlotTicket;

    std::size_t cap_;
    std::atomic<std::size_t> held_{0};
    std::atomic<std::size_t> pending_{0};
    std::atomic<std::size_t> led_count_{60};
    std::atomic<std::uint32_t> target_fps_{60};
};

}  // namespace glowmere::engine
