#pragma once

// The control actions REST and OSC both offer, in one table: each door turns
// an action's path into its own route or address, reads the one argument of
// the action's kind in its own way, calls the action and words its answer.
// A new action is one row here plus its call on `RemoteControl`.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "control/remote_control.hpp"
#include "util/result.hpp"

namespace glowmere::control {

// What an action reads besides the path: REST from the query, OSC from the
// message's first argument.
enum class ActionArgument : std::uint8_t {
    None,
    Milliseconds,  // a position, unsigned 64-bit
    Brightness,    // a 32-bit float, clamped by the action
};

// The argument as read by a door: nothing, milliseconds or a brightness.
using ActionValue = std::variant<std::monostate, std::uint64_t, float>;

struct ActionInput {
    std::string_view id;  // the path's "{id}" segment; empty when the path has none
    ActionValue value;
};

// The call on the control. Its answer's type says how a door words it:
// nothing or an error text; the stored brightness; the fired cue's display text.
using SendCall = util::Status (*)(RemoteControl& control, const ActionInput& input);
using BrightnessCall = util::Result<float> (*)(RemoteControl& control, const ActionInput& input);
using CueCall = util::Result<std::string> (*)(RemoteControl& control, const ActionInput& input);
using ActionCall = std::variant<SendCall, BrightnessCall, CueCall>;

// The answer of one call, of the type its `ActionCall` gives.
using ActionAnswer = std::variant<util::Status, util::Result<float>, util::Result<std::string>>;

struct RemoteAction {
    // Below the door's root: REST serves "/api/<path>", OSC "/glowmere/<path>".
    // "{id}" stands for one segment, handed to the call as `ActionInput::id`.
    std::string_view path;
    ActionArgument argument;
    std::string_view summary;  // the reference text both doors list
    ActionCall call;
};

std::span<const RemoteAction> remote_actions();

ActionAnswer call_action(const RemoteAction& action, RemoteControl& control, const ActionInput& input);

}  // namespace glowmere::control
