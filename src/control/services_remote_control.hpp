#pragma once

// The remote control of the running program: the control actions and reads
// of the shared operations, their failures in the English texts that REST
// answers and OSC logs.

#include <memory>

#include "control/remote_control.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::control {

// "Mutex poisoned: poisoned lock: another task failed inside",
// "Render loop not started", "Send failed: no available capacity",
// "Send failed: channel closed", "Cue '<id>' not found", ...
std::string control_error_text(const operations::OperationError& error);

class ServicesRemoteControl final : public RemoteControl {
public:
    explicit ServicesRemoteControl(operations::ServicesHandle services);

    util::Result<float> apply_master_brightness(float value) override;
    float read_master_brightness() override;
    util::Status send_play() override;
    util::Status send_pause() override;
    util::Status send_stop() override;
    util::Status send_set_position(std::uint64_t position_ms) override;
    util::Result<std::string> trigger_cue(std::string_view id) override;
    std::vector<CueSummary> list_cues() override;
    std::optional<CueSummary> active_cue() override;
    boost::asio::awaitable<util::Result<PlaybackStatus>> playback_status() override;

private:
    operations::ServicesHandle services_;
};

}  // namespace glowmere::control
