#pragma once

// A render command sent from a plain test thread, waiting for room in the
// queue; fails only when the render thread is gone.

#include <utility>

#include "engine/render_queue.hpp"

namespace glowmere::engine {

inline RenderSendOutcome send_render_command_blocking(RenderSender& sender, RenderCommand command) {
    return sender.send_wait(std::move(command));
}

}  // namespace glowmere::engine
