#pragma once

// Frame pacing of the render loop: the frame interval, the deadline of the
// next frame, the wait (sleep until 2 ms before, then spin), and the jitter
// checks with their log lines.

#include <cstdint>

#include "platform/clock.hpp"

namespace glowmere::engine {

inline constexpr std::uint32_t kDefaultTargetFps = 60;
inline constexpr std::uint32_t kMaxTargetFps = 240;

// 0 -> 1, above 240 -> 240.
std::uint32_t clamp_target_fps(std::uint32_t fps);

// 1 / fps seconds rounded to the nearest nanosecond (fps >= 1).
platform::Duration frame_interval_for(std::uint32_t fps);

// A difference of two instants; negative counts as zero.
inline platform::Duration elapsed_between(platform::TimePoint from, platform::TimePoint to) {
    return to > from ? to - from : platform::Duration::zero();
}

class FramePacer {
public:
    FramePacer(platform::Clock& clock, std::uint32_t target_fps);

    // Starts pacing at `now`: the first frame may begin at once, the next one
    // an interval later.
    void start(platform::TimePoint now);

    // Takes the stored (clamped) rate; the current deadline stays, the new
    // interval counts from the next deadline on.
    void set_target_fps(std::uint32_t fps);

    // Frame start: gives the gap since the previous frame's end.
    platform::Duration begin_frame(platform::TimePoint frame_start);

    // Frame end: waits for the deadline, schedules the next one without
    // catch-up bursts, and runs the jitter checks. `frame_number` is the
    // frame counter shown in the jitter line.
    void end_frame(platform::TimePoint frame_start, platform::Duration gap, std::uint64_t frame_number);

    platform::Duration interval() const { return interval_; }
    platform::TimePoint deadline() const { return deadline_; }
    platform::Duration jitter_threshold() const;

private:
    void wait_until_deadline();

    platform::Clock& clock_;
    platform::Duration interval_;
    platform::TimePoint deadline_{};
    platform::TimePoint previous_frame_end_{};
    platform::TimePoint jitter_window_start_{};
    std::uint32_t slow_frames_ = 0;
};

}  // namespace glowmere::engine
