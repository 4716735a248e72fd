#pragma once

#include "engine/timeline/opaque_box.hpp"
#include "engine/timeline/sequence.hpp"

namespace glowmere::engine {

// A fresh timeline registry holding the 22 built-in effects: what a sender of
// SetSequence hands over with the sequence, and what CreateSequence builds.
OpaqueBox<TimelineEffectRegistry> new_timeline_registry();

}  // namespace glowmere::engine
