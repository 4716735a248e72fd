#pragma once

// The waiting send for asynchronous commands: suspends only the calling
// coroutine (never a pool thread) until the render queue has room.

#include <boost/asio/awaitable.hpp>

#include "engine/render_queue.hpp"

namespace glowmere::engine {

// Sent, or Closed with the message handed back when the render thread is gone.
boost::asio::awaitable<RenderSendOutcome> send_render_command_async(RenderSender sender, RenderCommand command);

}  // namespace glowmere::engine
