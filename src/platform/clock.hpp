#pragma once

#include <atomic>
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

// A clock that only moves when told to; sleeping jumps straight to the deadline.
// Safe to read from one thread while another advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{}) : ticks_(start.time_since_epoch().count()) {}
    TimePoint now() override { return TimePoint(Duration(ticks_.load())); }
    void sleep_until(TimePoint deadline) override {
        auto target = deadline.time_since_epoch().count();
        auto cur = ticks_.load();
        while (target > cur && !ticks_.compare_exchange_weak(cur, target)) {
        }
    }
    void advance(Duration d) { ticks_ += d.count(); }

private:
    std::atomic<Duration::rep> ticks_;
};

}  // namespace glowmere::platform
