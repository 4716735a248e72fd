#include "engine/render_queue.hpp"

namespace glowmere::engine {

std::pair<RenderSender, RenderReceiver> make_render_queue(std::size_t capacity) {
    return make_bounded_queue<RenderCommand>(capacity);
}

RenderSendOutcome try_send_render_command(RenderSender& sender, RenderCommand command) {
    return sender.try_send(std::move(command));
}

RenderSendOutcome send_render_command_blocking(RenderSender& sender, RenderCommand command) {
    return sender.send_wait(std::move(command));
}

RenderRecvOutcome try_recv_render_command(RenderReceiver& receiver) { return receiver.try_recv(); }

}  // namespace glowmere::engine
