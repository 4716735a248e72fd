#pragma once

#include <atomic>

#include "platform/clock.hpp"

namespace glowmere::platform {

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
