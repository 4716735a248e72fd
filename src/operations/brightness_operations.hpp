#pragma once

// The master brightness: kept in its store (so it can be read back at any
// time) and handed to the render loop, which applies it to every frame. It
// reaches the render loop as a latest value beside the render queue, never
// as a queued message, so no stream of brightness changes can fill the queue,
// and the stored value is always the one applied.

#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// Holds `value` to 0..1 through the one brightness clamp (NaN and −∞ count
// as 0, +∞ as 1, −0 as 0), stores it and hands it to the render loop. Never
// waits. StatePoisoned, QueueClosed (the value stays stored). Returns the
// value stored.
OpResult<float> set_master_brightness(const Services& services, float value);

// The stored value; StatePoisoned.
OpResult<float> master_brightness(const Services& services);

// The control action behind REST, OSC and the cues: clamps, stores and hands
// over the value as above and announces it with "master-brightness" (the
// front end's own brightness command is not announced). Without
// a render loop the value is stored and announced all the same.
// StatePoisoned (nothing stored) or QueueClosed (stored, not announced).
OpResult<float> set_and_announce_master_brightness(const Services& services, float value);

}  // namespace glowmere::operations
