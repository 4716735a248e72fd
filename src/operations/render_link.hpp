#pragma once

// The operations' one way into the render loop: the render queue's sending
// end, set once at set-up and never changed, so front doors share it without
// a lock. A link without a sender stands for "no render loop was started".
// It also carries the live-slot gate the render loop publishes to (slot
// count, LED count, frame rate).

#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "engine/live_slot_gate.hpp"
#include "engine/render_queue.hpp"
#include "operations/operation_error.hpp"

namespace glowmere::operations {

class RenderLink {
public:
    RenderLink() = default;
    // `gate`: the one the render loop publishes to; null: a gate of its own,
    // which sees no slots and the loop's initial LED count and frame rate.
    explicit RenderLink(engine::RenderSender sender, std::shared_ptr<engine::LiveSlotGate> gate = nullptr)
        : sender_(std::move(sender)), gate_(gate ? std::move(gate) : std::make_shared<engine::LiveSlotGate>()) {}

    bool started() const { return sender_.has_value(); }

    // Never waits: RenderLoopMissing, QueueFull or QueueClosed.
    OpStatus send_now(engine::RenderCommand message) const;

    // As send_now; gives the number the queue gave the message (see
    // sent_count).
    OpResult<std::uint64_t> send_now_numbered(engine::RenderCommand message) const;

    // How many messages the queue has taken so far (0 without a render
    // loop): whatever was sent before this call has a number at most this.
    std::uint64_t sent_count() const { return sender_ ? sender_->sent_count() : 0; }

    // A seek, never waiting; it takes the place of a seek still waiting at
    // the end of the queue. RenderLoopMissing, QueueFull or QueueClosed.
    OpStatus send_seek(std::uint64_t position_ms) const;

    // Hands the render loop the latest master brightness (already clamped)
    // beside the queue: never waits and never fills it. RenderLoopMissing or
    // QueueClosed.
    OpStatus publish_master_brightness(float clamped) const;

    // Waits for room without blocking a pool thread: RenderLoopMissing or
    // QueueClosed. The caller keeps the link alive until the send completes.
    boost::asio::awaitable<OpStatus> send_waiting(engine::RenderCommand message) const;

    // A new handle to the same queue; none without a render loop.
    std::optional<engine::RenderSender> sender() const { return sender_; }

    // The gate for live slots; never null.
    const engine::LiveSlotGate& slot_gate() const { return *gate_; }
    // A ticket for one more live slot (see LiveSlotGate::reserve).
    std::optional<engine::SlotTicket> reserve_slot(bool replaces_all) const { return gate_->reserve(replaces_all); }

private:
    std::optional<engine::RenderSender> sender_;
    std::shared_ptr<engine::LiveSlotGate> gate_ = std::make_shared<engine::LiveSlotGate>();
};

}  // namespace glowmere::operations
