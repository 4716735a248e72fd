/*
 * Implements the clock interface with the standard steady clock and the calling thread's sleep.
 */
#include "platform/clock.hpp"

#include <thread>

namespace glowmere::platform {

TimePoint SystemClock::now() { return MonoClock::now(); }

void SystemClock::sleep_until(TimePoint deadline) { std::this_thread::sleep_until(deadline); }

}  // namespace glowmere::platform
