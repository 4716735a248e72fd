#pragma once

// The master brightness: kept in its store (so it can be read back at any
// time) and sent to the render loop, which applies it to every frame.

#include <boost/asio/awaitable.hpp>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "platform/shell.hpp"

namespace glowmere::operations {

// Limits `value` to 0..1 (NaN counts as 0), stores it and, with a render
// loop, waits for room to send it. StatePoisoned, QueueClosed (the value
// stays stored). Returns the value stored.
boost::asio::awaitable<OpResult<float>> set_master_brightness(ServicesHandle services, float value);

// The stored value; StatePoisoned.
OpResult<float> master_brightness(const Services& services);

// The control action behind REST, OSC and the cues: limits and stores the
// value as above, offers it to the render loop without waiting and announces
// it with "master-brightness". Without a render loop the value is stored and
// announced all the same. StatePoisoned (nothing stored), QueueFull or
// QueueClosed (stored, not announced).
OpResult<float> apply_master_brightness(const Services& services, platform::Shell& events, float value);

}  // namespace glowmere::operations
