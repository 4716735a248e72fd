#pragma once

// Small changes to the loaded sequence, applied by the render thread between
// two frames. The edit is offered without waiting for room and its verdict
// awaited without holding a thread, up to a time limit.

#include <chrono>

#include <boost/asio/awaitable.hpp>

#include "engine/timeline/sequence_edit.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

inline constexpr std::chrono::seconds kSequenceEditTimeLimit{5};

// StatePoisoned, RenderLoopMissing, QueueFull, QueueClosed (nothing reached
// the render loop); Refused with the render loop's own text (the sequence is
// unchanged); ReplyDropped; ReplyTimedOut (the edit may still be applied
// later, when the render loop gets to it).
boost::asio::awaitable<OpStatus> edit_sequence(ServicesHandle services, engine::SequenceEdit edit,
                                               std::chrono::steady_clock::duration limit = kSequenceEditTimeLimit);

}  // namespace glowmere::operations
