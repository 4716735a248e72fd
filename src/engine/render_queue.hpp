#pragma once

// The render queue: a bounded queue of 256 render commands from any number of
// producers to the render thread, and beside it the continuous controls, of
// which only the latest value counts and which therefore never take a place
// in the queue.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "engine/bounded_queue.hpp"
#include "engine/master_brightness.hpp"
#include "engine/render_command.hpp"

namespace glowmere::engine {

inline constexpr std::size_t kRenderQueueCapacity = 256;

// Shared by every sending end and the receiving end of one render queue.
struct ContinuousControls {
    MasterBrightnessCell master_brightness;
};

class RenderSender : public QueueSender<RenderCommand> {
public:
    RenderSender() = default;
    RenderSender(QueueSender<RenderCommand> queue, std::shared_ptr<ContinuousControls> controls)
        : QueueSender<RenderCommand>(std::move(queue)), controls_(std::move(controls)) {}

    // Hands the render loop the latest master brightness (already clamped);
    // it applies from the next frame on. Never waits: Sent, or Closed when the
    // render loop is gone.
    QueueSendStatus publish_master_brightness(float clamped) const;

private:
    std::shared_ptr<ContinuousControls> controls_;
};

class RenderReceiver : public QueueReceiver<RenderCommand> {
public:
    RenderReceiver() = default;
    RenderReceiver(QueueReceiver<RenderCommand> queue, std::shared_ptr<const ContinuousControls> controls)
        : QueueReceiver<RenderCommand>(std::move(queue)), controls_(std::move(controls)) {}

    // The master brightness last published (1.0 with no writes until the
    // first); none without a queue.
    std::optional<MasterBrightnessCell::Reading> latest_master_brightness() const;

private:
    std::shared_ptr<const ContinuousControls> controls_;
};

using RenderSendOutcome = SendOutcome<RenderCommand>;
using RenderRecvOutcome = RecvOutcome<RenderCommand>;

std::pair<RenderSender, RenderReceiver> make_render_queue(std::size_t capacity = kRenderQueueCapacity);

// Never waits. Full ("no available capacity") or Closed ("channel closed")
// hand the message back in the outcome; dropping the outcome releases it.
RenderSendOutcome try_send_render_command(RenderSender& sender, RenderCommand command);

// A seek, sent as try_send_render_command does, except that it takes the
// place of a seek that is still the newest queued message: a stream of seeks
// holds at most one place between two other commands and keeps its order
// with them, and two seeks in a row land where the second one points.
RenderSendOutcome try_send_seek(const RenderSender& sender, SetSequencePosition seek);

// Never blocks: a message, Empty, or Closed (empty and no sending end left).
RenderRecvOutcome try_recv_render_command(RenderReceiver& receiver);

}  // namespace glowmere::engine
