#pragma once

// The render queue: a bounded queue of 256 render commands from any number of
// producers to the render thread.

#include <cstddef>
#include <utility>

#include "engine/bounded_queue.hpp"
#include "engine/render_command.hpp"

namespace glowmere::engine {

inline constexpr std::size_t kRenderQueueCapacity = 256;

using RenderSender = QueueSender<RenderCommand>;
using RenderReceiver = QueueReceiver<RenderCommand>;
using RenderSendOutcome = SendOutcome<RenderCommand>;
using RenderRecvOutcome = RecvOutcome<RenderCommand>;

std::pair<RenderSender, RenderReceiver> make_render_queue(std::size_t capacity = kRenderQueueCapacity);

// Never waits. Full ("no available capacity") or Closed ("channel closed")
// hand the message back in the outcome; dropping the outcome releases it.
RenderSendOutcome try_send_render_command(RenderSender& sender, RenderCommand command);

// Blocks the calling thread until there is room; fails only when the render
// thread is gone. For plain threads; async tasks use send_render_command_async.
RenderSendOutcome send_render_command_blocking(RenderSender& sender, RenderCommand command);

// Never blocks: a message, Empty, or Closed (empty and no sending end left).
RenderRecvOutcome try_recv_render_command(RenderReceiver& receiver);

}  // namespace glowmere::engine
