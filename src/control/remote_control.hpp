#pragma once

// What the REST and OSC servers may do to the running show: the control
// actions (master brightness, timeline transport, cues) and the few reads the
// REST answers need. The servers are thin adapters over this; the program
// implements it over the shared operations, tests with a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "util/result.hpp"

namespace glowmere::control {

// A cue as the REST answers list it; also the active cue. `kind` is "look" or "show".
struct CueSummary {
    std::string number;
    std::string label;
    std::string kind;
    friend bool operator==(const CueSummary&, const CueSummary&) = default;
};

// The render loop's playback snapshot, as far as the REST status uses it.
struct PlaybackStatus {
    bool has_sequence = false;
    std::uint64_t position_ms = 0;
    std::uint64_t duration_ms = 0;  // 0 without a sequence
    bool loop_active = false;       // false without a sequence
    std::string state = "Stopped";  // "Stopped", "Running" or "Paused"
    std::vector<std::string> active_segment_ids;
    friend bool operator==(const PlaybackStatus&, const PlaybackStatus&) = default;
};

class RemoteControl {
public:
    virtual ~RemoteControl() = default;

    // Errors are the actions' English texts ("Render loop not started",
    // "Send failed: no available capacity", "Cue '<id>' not found", ...).
    virtual util::Result<float> apply_master_brightness(float value) = 0;  // the stored (clamped) value
    virtual float read_master_brightness() = 0;
    virtual util::Status send_play() = 0;
    virtual util::Status send_pause() = 0;
    virtual util::Status send_stop() = 0;
    virtual util::Status send_set_position(std::uint64_t position_ms) = 0;
    virtual util::Result<std::string> trigger_cue(std::string_view id) = 0;  // the cue's display text

    virtual std::vector<CueSummary> list_cues() = 0;     // empty when the state cannot be read
    virtual std::optional<CueSummary> active_cue() = 0;  // none when the state cannot be read
    // Waits for the render loop's snapshot without holding a thread, at most
    // five seconds ("Timeout waiting for snapshot").
    virtual boost::asio::awaitable<util::Result<PlaybackStatus>> playback_status() = 0;
};

}  // namespace glowmere::control
