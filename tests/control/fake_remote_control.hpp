/*
 * Stands in for the show behind the control servers: a test fills the public fields, hands the
 * object to a server and reads calls() to see what was asked. Commands add a line of text to a
 * list under the mutex and then fail with `send_error` if it is set. Reads of brightness, cues and
 * the active cue leave no line. The public fields have no lock, so they are set before requests
 * arrive.
 */
#pragma once

// A remote control that records what the servers ask of it and answers what
// the test set up.

#include <mutex>
#include <string>
#include <vector>

#include "control/remote_control.hpp"
#include "engine/master_brightness.hpp"

namespace glowmere::testing {

class FakeRemoteControl final : public control::RemoteControl {
public:
    // Set up by the test before use.
    std::string send_error;  // empty: sends succeed
    std::vector<control::CueSummary> cues;
    std::optional<control::CueSummary> active;
    util::Result<control::PlaybackStatus> status = control::PlaybackStatus{};
    float brightness = 1.0f;

    // Returns a copy made under the lock, so a test can walk through it while server threads go on
    // recording.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    util::Result<float> apply_master_brightness(float value) override {
        // Records the value as passed, before clamping, with the six decimals of std::to_string:
        // 0.5 becomes "brightness 0.500000".
        record("brightness " + std::to_string(value));
        const float clamped = engine::clamp_master_brightness(value);  // the doors pass the value on unclamped
        brightness = clamped;
        if (!send_error.empty()) return util::Err(send_error);
        return clamped;
    }
    float read_master_brightness() override { return brightness; }
    util::Status send_play() override { return send("play"); }
    util::Status send_pause() override { return send("pause"); }
    util::Status send_stop() override { return send("stop"); }
    util::Status send_set_position(std::uint64_t position_ms) override {
        return send("position " + std::to_string(position_ms));
    }
    util::Result<std::string> trigger_cue(std::string_view id) override {
        record("cue " + std::string(id));
        for (const auto& cue : cues) {
            // The first match in list order wins. An empty label is never compared, so an empty id
            // does not fire an unlabelled cue. An unknown id is reported as not found even when
            // `send_error` is set.
            if (cue.number == id || (!cue.label.empty() && cue.label == id)) {
                if (!send_error.empty()) return util::Err(send_error);
                active = cue;
                return cue.label.empty() ? cue.number : cue.label;
            }
        }
        return util::Err("Cue '" + std::string(id) + "' not found");
    }
    std::vector<control::CueSummary> list_cues() override { return cues; }
    std::optional<control::CueSummary> active_cue() override { return active; }
    boost::asio::awaitable<util::Result<control::PlaybackStatus>> playback_status() override {
        record("status");
        co_return status;
    }

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    util::Status send(std::string call) {
        record(std::move(call));
        if (!send_error.empty()) return util::Err(send_error);
        return util::Ok();
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace glowmere::testing
