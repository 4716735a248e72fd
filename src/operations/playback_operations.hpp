#pragma once

// Reading the timeline's playback state from the render loop for callers
// that must not wait long: the query is offered without waiting for room and
// its answer awaited without holding a thread, up to a time limit. Readers
// share queries (shared_render_read.hpp): however many read at once, each
// kind of read holds at most one place in the render queue, and a read that
// starts after a command was accepted sees its effect.

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "engine/render_command.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

inline constexpr std::chrono::seconds kSnapshotTimeLimit{5};

// Errors of both reads: StatePoisoned, RenderLoopMissing, QueueFull,
// QueueClosed, ReplyDropped, ReplyTimedOut (`limit` passed on the monotonic
// clock since the read began).

// Where the timeline stands, without the sequence itself.
boost::asio::awaitable<OpResult<engine::PlaybackStatusSnapshot>> playback_status(
    ServicesHandle services, std::chrono::steady_clock::duration limit = kSnapshotTimeLimit);

// The same with a copy of the loaded sequence, which readers of one answer share.
boost::asio::awaitable<OpResult<engine::PlaybackSnapshot>> playback_snapshot(
    ServicesHandle services, std::chrono::steady_clock::duration limit = kSnapshotTimeLimit);

}  // namespace glowmere::operations
