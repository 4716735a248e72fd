#pragma once

// The check a new effect passes before it may enter the render loop as a
// live slot. A script renders its first frame here, on the caller's thread,
// under the loop's per-frame budget and against the loop's LED count: one
// that never returns (or would take the Lua memory budget past the level
// allowed for new scripts) is refused here and never costs the show a frame.

#include "effects/effect_instance.hpp"
#include "effects/parameter_value.hpp"
#include "engine/live_slot_gate.hpp"
#include "util/result.hpp"

namespace glowmere::operations {

// Built-in effects pass at once. A refusal's text is the effect layer's.
// `start_values`: the parameter values the slot starts with.
util::Status try_before_live_slot(const engine::LiveSlotGate& gate, effects::EffectInstance& instance,
                                  const effects::ParameterMap& start_values);

}  // namespace glowmere::operations
