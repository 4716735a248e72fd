/*
 * Passes one startup result from a sending thread to a waiting one, with all state behind one
 * mutex. Sending and closing wake the receiver, which rechecks the state after every wait, so
 * spurious wakeups do no harm.
 */
#include "audio/startup_report.hpp"

#include <algorithm>
#include <chrono>

namespace glowmere::audio {

namespace {
constexpr auto kWaitSlice = std::chrono::milliseconds(5);
}

bool StartupChannel::send(StartupReport report) {
    {
        std::lock_guard lock(mutex_);
        if (abandoned_ || report_ || sender_closed_) return false;
        report_.emplace(std::move(report));
    }
    changed_.notify_all();
    return true;
}

void StartupChannel::close_sender() {
    {
        std::lock_guard lock(mutex_);
        sender_closed_ = true;
    }
    changed_.notify_all();
}

StartupChannel::Received StartupChannel::receive_until(platform::Clock& clock, platform::TimePoint deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Checked before the closed flag, so a report sent just before the sender closed is still
        // delivered.
        if (report_) {
            Received r{Outcome::Reported, std::move(report_)};
            // Moving from an optional leaves it engaged, so it has to be emptied explicitly.
            report_.reset();
            return r;
        }
        if (sender_closed_) return {Outcome::Closed, std::nullopt};
        const auto now = clock.now();
        if (now >= deadline) return {Outcome::TimedOut, std::nullopt};
        const auto slice = std::min<platform::Duration>(deadline - now, kWaitSlice);
        changed_.wait_for(lock, slice);
    }
}

void StartupChannel::abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    report_.reset();
}

}  // namespace glowmere::audio
