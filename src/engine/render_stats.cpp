/*
 * Sums frame, preview and output times over a window of at least one second, then turns the sums
 * into per-frame means and starts the next window.
 */
#include "engine/render_stats.hpp"

#include <chrono>
#include <cmath>

#include "engine/frame_pacer.hpp"

namespace glowmere::engine {
namespace {

double to_ms(platform::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

// With one decimal, 2.25 becomes 22.5, then 23, then 2.3; -2.25 gives -2.3.
double round_half_away(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;  // std::round rounds halves away from zero
}

void RenderStatsWindow::start(platform::TimePoint now) {
    window_start_ = now;
    frames_time_ = preview_ = output_ = platform::Duration::zero();
    frames_ = 0;
}

std::optional<RenderStatsReport> RenderStatsWindow::add_frame(platform::Duration frame_time, platform::TimePoint now) {
    frames_time_ += frame_time;
    ++frames_;
    const auto window = elapsed_between(window_start_, now);
    // Past this point the window is at least one second and frames_ at least 1, so no division
    // below is by zero.
    if (window < std::chrono::seconds(1)) return std::nullopt;

    RenderStatsReport report;
    const double seconds = std::chrono::duration<double>(window).count();
    const double frames = static_cast<double>(frames_);
    report.fps = round_half_away(frames / seconds, 1);
    report.frame_ms = to_ms(frames_time_) / frames;
    report.preview_ms = to_ms(preview_) / frames;
    report.output_ms = to_ms(output_) / frames;
    report.render_ms = report.frame_ms - report.preview_ms - report.output_ms;
    // The three times are measured separately, so the remainder can fall below zero.
    if (report.render_ms < 0.0) report.render_ms = 0.0;
    // Clears the sums, so it must follow every read of them.
    start(now);
    return report;
}

}  // namespace glowmere::engine
