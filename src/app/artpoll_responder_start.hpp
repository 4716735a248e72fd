#pragma once

// Set-up's step that makes the application an Art-Net node: the ArtPoll
// responder as a task on the async pool. When its socket cannot be set up
// (port 6454 held by another program without address reuse, say) the
// failure is logged and the application runs on without a node.

#include <cstdint>
#include <functional>

#include "discovery/own_artpoll_reply.hpp"
#include "platform/task_pool.hpp"
#include "util/result.hpp"

namespace glowmere::app {

// Once the node listens (its UDP port) or could not be set up (the reason).
using ResponderSettled = std::function<void(const util::Result<std::uint16_t>&)>;

// Starts the responder. The returned function stops it and waits until its
// task has ended; it does nothing when set-up failed or the task is gone.
std::function<void()> start_artpoll_responder(platform::TaskPool& pool, discovery::NodeVersion version,
                                              ResponderSettled settled = {});

}  // namespace glowmere::app
