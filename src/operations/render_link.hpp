#pragma once

// The operations' one way into the render loop: the render queue's sending
// end, set once at set-up and never changed, so front doors share it without
// a lock. A link without a sender stands for "no render loop was started".

#include <cstdint>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "engine/render_queue.hpp"
#include "operations/operation_error.hpp"

namespace glowmere::operations {

class RenderLink {
public:
    RenderLink() = default;
    explicit RenderLink(engine::RenderSender sender) : sender_(std::move(sender)) {}

    bool started() const { return sender_.has_value(); }

    // Never waits: RenderLoopMissing, QueueFull or QueueClosed.
    OpStatus send_now(engine::RenderCommand message) const;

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

private:
    std::optional<engine::RenderSender> sender_;
};

}  // namespace glowmere::operations
