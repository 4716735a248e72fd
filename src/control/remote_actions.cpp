/*
 * Adapts the calls of RemoteControl to the one table both doors read. Each small function takes
 * out of the ActionInput the part its call needs and passes the control's result on unchanged. A
 * door walks the rows, reads an argument of the row's kind and hands row, control and input to
 * call_action, which runs the function the row holds.
 */
#include "control/remote_actions.hpp"

namespace glowmere::control {
namespace {

util::Result<float> set_brightness(RemoteControl& control, const ActionInput& input) {
    // std::get throws std::bad_variant_access when the value holds another type, so the row of
    // this function must keep the kind Brightness.
    return control.apply_master_brightness(std::get<float>(input.value));
}

util::Status play(RemoteControl& control, const ActionInput&) { return control.send_play(); }

util::Status pause(RemoteControl& control, const ActionInput&) { return control.send_pause(); }

util::Status stop(RemoteControl& control, const ActionInput&) { return control.send_stop(); }

util::Status set_position(RemoteControl& control, const ActionInput& input) {
    return control.send_set_position(std::get<std::uint64_t>(input.value));
}

util::Result<std::string> cue_go(RemoteControl& control, const ActionInput& input) {
    return control.trigger_cue(input.id);
}

// Each door reads a value of the row's argument kind, so the calls take it as that type.
constexpr RemoteAction kActions[] = {
    {"brightness", ActionArgument::Brightness, "Set the master brightness (clamped to 0..1)", set_brightness},
    {"playback/play", ActionArgument::None, "Play the sequence", play},
    {"playback/pause", ActionArgument::None, "Pause the sequence", pause},
    {"playback/stop", ActionArgument::None, "Stop the sequence", stop},
    {"playback/position", ActionArgument::Milliseconds, "Seek the sequence to a position in milliseconds",
     set_position},
    {"cue/{id}/go", ActionArgument::None, "Fire the cue `id`", cue_go},
};

}  // namespace

std::span<const RemoteAction> remote_actions() { return kActions; }

ActionAnswer call_action(const RemoteAction& action, RemoteControl& control, const ActionInput& input) {
    return std::visit([&](const auto call) -> ActionAnswer { return call(control, input); }, action.call);
}

}  // namespace glowmere::control
