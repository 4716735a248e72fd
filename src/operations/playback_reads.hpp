#pragma once

// The render-loop reads of the timeline that remote doors share, one kind
// each: the status (no copy of the sequence) and the snapshot with the
// sequence. However many readers come, each kind holds at most one place in
// the render queue.

#include "engine/render_command.hpp"
#include "operations/shared_render_read.hpp"

namespace glowmere::operations {

struct PlaybackReads {
    SharedRenderRead<engine::PlaybackStatusSnapshot> status;
    SharedRenderRead<engine::PlaybackSnapshot> snapshot;
};

}  // namespace glowmere::operations
