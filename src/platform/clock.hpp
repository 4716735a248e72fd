#pragma once

#include <chrono>

namespace glowmere::platform {

using MonoClock = std::chrono::steady_clock;
using TimePoint = MonoClock::time_point;
using Duration = MonoClock::duration;

// Monotonic time and sleeping, injectable so pacing and playback can be tested.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleep_until(TimePoint deadline) = 0;
};

// The real monotonic clock.
class SystemClock final : public Clock {
public:
    TimePoint now() override;
    void sleep_until(TimePoint deadline) override;
};

}  // namespace glowmere::platform
