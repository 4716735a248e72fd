/*
 * Holds a loop to a target rate by keeping an absolute deadline that moves on one interval per
 * frame, so small delays do not add up. The caller runs start once, then begin_frame and end_frame
 * around each frame's work, handing the gap from the first to the second for the log. end_frame
 * does the waiting, sets the next deadline and reports slow frames.
 */
#include "engine/frame_pacer.hpp"

#include <chrono>

#include "util/log.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace glowmere::engine {
namespace {

using namespace std::chrono_literals;

constexpr auto kSpinMargin = 2ms;
constexpr auto kJitterWindow = 5s;
// A clock that has not moved after this many reads is coarse or simulated;
// sleeping the rest is then the only way to reach the deadline.
constexpr int kStuckClockReads = 1000;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

double to_ms(platform::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

std::uint32_t clamp_target_fps(std::uint32_t fps) {
    if (fps == 0) return 1;
    return fps > kMaxTargetFps ? kMaxTargetFps : fps;
}

platform::Duration frame_interval_for(std::uint32_t fps) {
    if (fps == 0) fps = 1;
    // Adding half the divisor rounds to the nearest nanosecond: 60 fps gives 16666667, not
    // 16666666.
    const std::int64_t ns = (1'000'000'000LL + fps / 2) / fps;
    return std::chrono::duration_cast<platform::Duration>(std::chrono::nanoseconds(ns));
}

FramePacer::FramePacer(platform::Clock& clock, std::uint32_t target_fps)
    : clock_(clock), interval_(frame_interval_for(clamp_target_fps(target_fps))) {}

void FramePacer::start(platform::TimePoint now) {
    deadline_ = now + interval_;
    previous_frame_end_ = now;
    jitter_window_start_ = now;
    slow_frames_ = 0;
}

// The deadline already set stays; the new interval first counts when end_frame works out the next
// one.
void FramePacer::set_target_fps(std::uint32_t fps) { interval_ = frame_interval_for(clamp_target_fps(fps)); }

platform::Duration FramePacer::jitter_threshold() const {
    // 1.5 x the interval in whole nanoseconds, rounded down.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(interval_).count();
    return std::chrono::duration_cast<platform::Duration>(std::chrono::nanoseconds(ns * 3 / 2));
}

platform::Duration FramePacer::begin_frame(platform::TimePoint frame_start) {
    return elapsed_between(previous_frame_end_, frame_start);
}

void FramePacer::wait_until_deadline() {
    auto now = clock_.now();
    if (now >= deadline_) return;
    // A sleep can wake late, so it aims 2 ms early and the loop below spins through the rest. With
    // 2 ms or less left, it spins at once.
    if (deadline_ - now > kSpinMargin) {
        clock_.sleep_until(deadline_ - kSpinMargin);
        now = clock_.now();
    }
    int unchanged = 0;
    while (now < deadline_) {
        cpu_pause();
        const auto next = clock_.now();
        if (next == now) {
            // Only reads in a row count, as a clock that moves resets the tally.
            if (++unchanged >= kStuckClockReads) {
                clock_.sleep_until(deadline_);
                return;
            }
        } else {
            unchanged = 0;
        }
        now = next;
    }
}

void FramePacer::end_frame(platform::TimePoint frame_start, platform::Duration gap, std::uint64_t frame_number) {
    // Measured before the wait, so idle time does not count as work.
    const auto work = elapsed_between(frame_start, clock_.now());
    wait_until_deadline();

    const auto now = clock_.now();
    auto next_deadline = deadline_ + interval_;
    // With a 10 ms interval and a deadline at 100, ending at 104 keeps 110, but ending at 125
    // restarts at 135 instead of rushing through the missed frames.
    if (next_deadline < now) next_deadline = now + interval_;

    const auto threshold = jitter_threshold();
    if (work > threshold) {
        ++slow_frames_;
        log::warn("render_loop",
                  "[JITTER] Frame {} took {:.2f}ms (budget: {:.2f}ms, gap since last frame end: {:.2f}ms)",
                  frame_number, to_ms(work), to_ms(interval_), to_ms(gap));
    }
    // Checked only as a frame ends, so a window can run past five seconds; the frame just counted
    // belongs to the window being closed.
    if (elapsed_between(jitter_window_start_, now) >= kJitterWindow) {
        if (slow_frames_ > 0) {
            log::warn("render_loop", "[JITTER] {} slow frames in the last 5 seconds (>{:.1f}ms)", slow_frames_,
                      to_ms(threshold));
        }
        slow_frames_ = 0;
        jitter_window_start_ = now;
    }

    deadline_ = next_deadline;
    previous_frame_end_ = now;
}

}  // namespace glowmere::engine
