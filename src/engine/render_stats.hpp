#pragma once

// The once-a-second frame statistics of the render loop ("render-stats" and
// the DEBUG performance line).

#include <cstdint>
#include <optional>

#include "platform/clock.hpp"

namespace glowmere::engine {

struct RenderStatsReport {
    double fps = 0.0;         // rounded to one decimal
    double frame_ms = 0.0;    // mean frame time (not rounded)
    double render_ms = 0.0;   // frame - preview - output, at least 0
    double preview_ms = 0.0;  // mean preview step time
    double output_ms = 0.0;   // mean output step time
};

// Rounds to `decimals` places, halves away from zero.
double round_half_away(double value, int decimals);

class RenderStatsWindow {
public:
    void start(platform::TimePoint now);
    void add_preview_time(platform::Duration d) { preview_ += d; }
    void add_output_time(platform::Duration d) { output_ += d; }

    // Counts one frame of `frame_time`. When at least a whole second has
    // passed since the window start, gives the report and starts a new
    // window at `now`.
    std::optional<RenderStatsReport> add_frame(platform::Duration frame_time, platform::TimePoint now);

private:
    platform::TimePoint window_start_{};
    platform::Duration frames_time_{};
    platform::Duration preview_{};
    platform::Duration output_{};
    std::uint64_t frames_ = 0;
};

}  // namespace glowmere::engine
