#include "engine/render_queue.hpp"

#include <variant>

namespace glowmere::engine {

QueueSendStatus RenderSender::publish_master_brightness(float clamped) const {
    if (!controls_ || closed()) return QueueSendStatus::Closed;
    controls_->master_brightness.publish(clamped);
    return QueueSendStatus::Sent;
}

std::optional<MasterBrightnessCell::Reading> RenderReceiver::latest_master_brightness() const {
    if (!controls_) return std::nullopt;
    return controls_->master_brightness.latest();
}

std::pair<RenderSender, RenderReceiver> make_render_queue(std::size_t capacity) {
    auto [sender, receiver] = make_bounded_queue<RenderCommand>(capacity);
    auto controls = std::make_shared<ContinuousControls>();
    return {RenderSender(std::move(sender), controls), RenderReceiver(std::move(receiver), controls)};
}

RenderSendOutcome try_send_render_command(RenderSender& sender, RenderCommand command) {
    return sender.try_send(std::move(command));
}

RenderSendOutcome try_send_seek(const RenderSender& sender, SetSequencePosition seek) {
    // A seek sets the position, the seek flag and the playback clock and stops
    // the live slots; a second one right behind it does all of that again, so
    // only the second one matters.
    return sender.try_send_replacing_newest(RenderCommand{seek}, [](const RenderCommand& newest) {
        return std::holds_alternative<SetSequencePosition>(newest);
    });
}

RenderRecvOutcome try_recv_render_command(RenderReceiver& receiver) { return receiver.try_recv(); }

}  // namespace glowmere::engine
