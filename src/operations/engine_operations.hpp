#pragma once

// Engine queries and output settings for asynchronous callers: the live
// slots, the DMX monitor, the LED preview channel and interval, and the target
// frame rate. These wait for room in the render queue instead of failing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/render_command.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "platform/shell.hpp"

namespace glowmere::operations {

// The live slots as the render loop holds them. StatePoisoned,
// RenderLoopMissing, QueueClosed (the query was not sent), ReplyDropped.
boost::asio::awaitable<OpResult<std::vector<engine::ActiveEffectInfo>>> active_effects(ServicesHandle services);

// The settings below succeed without a render loop (there is nothing to set);
// they fail with StatePoisoned or QueueClosed.
boost::asio::awaitable<OpStatus> set_dmx_monitor(ServicesHandle services, std::optional<std::size_t> index);
// None stops the preview stream.
boost::asio::awaitable<OpStatus> set_preview_channel(ServicesHandle services,
                                                     std::optional<platform::ChannelId> channel);
boost::asio::awaitable<OpStatus> set_preview_interval(ServicesHandle services, std::optional<std::uint8_t> frames);
boost::asio::awaitable<OpStatus> set_target_fps(ServicesHandle services, std::uint32_t fps);

}  // namespace glowmere::operations
