#pragma once

// Reading the timeline's playback state from the render loop for callers
// that must not wait long: the query is offered without waiting for room and
// its answer awaited without holding a thread, up to a time limit.

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "engine/render_command.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

inline constexpr std::chrono::seconds kSnapshotTimeLimit{5};

// StatePoisoned, RenderLoopMissing, QueueFull, QueueClosed, ReplyDropped,
// ReplyTimedOut (`limit` passed on the monotonic clock since the query went out).
boost::asio::awaitable<OpResult<engine::PlaybackSnapshot>> playback_snapshot(
    ServicesHandle services, std::chrono::steady_clock::duration limit = kSnapshotTimeLimit);

}  // namespace glowmere::operations
