#pragma once

// The one-shot channel on which the capture thread tells its starter how
// opening the stream went: the sample rate, or an error text. The thread's
// end closes it; a starter that gave up abandons it, and a later report is
// then dropped.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/clock.hpp"
#include "util/result.hpp"

namespace glowmere::audio {

using StartupReport = util::Result<float>;  // sample rate in Hz, or the error text

class StartupChannel {
public:
    // Sender side. False when the starter no longer listens (the report is dropped).
    bool send(StartupReport report);
    void close_sender();

    // Receiver side.
    enum class Outcome { Reported, Closed, TimedOut };
    struct Received {
        Outcome outcome;
        std::optional<StartupReport> report;  // with Reported
    };
    // Waits until a report arrives, the sender closes, or `clock` passes
    // `deadline`. The clock decides the deadline; real waiting happens in
    // short slices so a test clock that is moved on is noticed promptly.
    Received receive_until(platform::Clock& clock, platform::TimePoint deadline);
    void abandon();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<StartupReport> report_;
    bool sender_closed_ = false;
    bool abandoned_ = false;
};

using SharedStartupChannel = std::shared_ptr<StartupChannel>;

// Closes the sending side when the thread body ends, whichever way it ends.
class StartupSender {
public:
    explicit StartupSender(SharedStartupChannel channel) : channel_(std::move(channel)) {}
    StartupSender(StartupSender&&) noexcept = default;
    StartupSender(const StartupSender&) = delete;
    StartupSender& operator=(const StartupSender&) = delete;
    StartupSender& operator=(StartupSender&&) = delete;
    ~StartupSender() {
        if (channel_) channel_->close_sender();
    }
    bool send(StartupReport report) { return channel_->send(std::move(report)); }

private:
    SharedStartupChannel channel_;
};

}  // namespace glowmere::audio
