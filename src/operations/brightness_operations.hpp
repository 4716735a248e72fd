#pragma once

// The master brightness: kept in its store (so it can be read back at any
// time) and sent to the render loop, which applies it to every frame.

#include <boost/asio/awaitable.hpp>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// Limits `value` to 0..1 (NaN counts as 0), stores it and, with a render
// loop, waits for room to send it. StatePoisoned, QueueClosed (the value
// stays stored). Returns the value stored.
boost::asio::awaitable<OpResult<float>> set_master_brightness(ServicesHandle services, float value);

// The stored value; StatePoisoned.
OpResult<float> master_brightness(const Services& services);

}  // namespace glowmere::operations
