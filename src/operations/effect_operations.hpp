#pragma once

// Live effect slots: start, stop, retarget and tune them, and describe an
// effect's parameters. Every change is one non-blocking message to the render
// loop; a full queue is reported, not waited out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "effects/parameter_definition.hpp"
#include "effects/parameter_value.hpp"
#include "json/value.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

using FixtureIdList = std::optional<std::vector<std::string>>;  // none = every fixture

// What follows a sent start: nothing, or "effekt-gestartet" with the slot id,
// effect id and targets, optionally with the script's source as well.
enum class StartAnnouncement {
    None,
    Effect,
    EffectWithSource,  // the source of the request's Lua definition
};

struct LiveSlotStart {
    effects::EffectDefinition definition;  // built-in or Lua
    std::string effect_id;                 // as the slot reports it
    FixtureIdList targets;
    effects::ParameterMap parameter;  // start values
    std::string slot_id_prefix;       // the slot id is this and the next number of slot_counter.hpp
    StartAnnouncement announcement = StartAnnouncement::None;
};

// Makes the instance, tries a script's first frame (live_slot_trial.hpp),
// takes the next slot id and sends the start; then announces it as the
// request asks ("effekt-gestartet"). Fails with StatePoisoned,
// EffectFailed (also a script refused by its trial), RenderLoopMissing,
// SlotLimit, QueueFull or QueueClosed, in that order of checking; a slot id
// is taken only right before the send.
OpResult<std::string> start_effect(const Services& services, LiveSlotStart request);

// start_effect in two steps, for a front door with checks of its own between
// them. The instance is made and tried under no lock (a script's top-level
// code and first frame run under their own time budgets): StatePoisoned,
// EffectFailed, RenderLoopMissing.
// `start_values`: the parameter values the slot will start with, for the trial.
OpResult<effects::EffectInstancePtr> prepare_effect(const Services& services, effects::EffectDefinition definition,
                                                    const effects::ParameterMap& start_values = {});

// prepare_effect for asynchronous callers: the instance is made and tried on
// the blocking-work pool, so a script's top level and first frame (up to
// their time budgets) hold no task-pool thread. The same failures in the same order.
boost::asio::awaitable<OpResult<effects::EffectInstancePtr>> prepare_effect_async(
    ServicesHandle services, effects::EffectDefinition definition, effects::ParameterMap start_values = {});

// Takes a place under the slot cap and the slot id, sends the start of a
// prepared instance and announces it: RenderLoopMissing, SlotLimit,
// QueueFull, QueueClosed. The request's definition is read only for the
// source of an announced script (a Lua definition), never instantiated.
OpResult<std::string> start_prepared_effect(const Services& services, effects::EffectInstancePtr instance,
                                            LiveSlotStart request);

// start_effect of a built-in effect by its id, with no start values.
OpResult<std::string> start_builtin_effect(const Services& services, std::string_view effect_id, FixtureIdList targets,
                                           std::string slot_id_prefix, StartAnnouncement announcement);

// Stops one slot, or every slot when `slot_id` is none, and announces it
// with "effekt-gestoppt" (the id as given, or null), whether or not the slot
// was live.
OpStatus stop_effect(const Services& services, std::optional<std::string> slot_id);

// Stops every slot without announcing it: for an operation that clears the
// slots on its way to something it announces itself (a cue's look).
OpStatus stop_all_effects_unannounced(const Services& services);

// Not announced.
OpStatus update_target_fixtures(const Services& services, std::string slot_id, FixtureIdList targets);

// Sends the value and announces "parameter-geaendert" with `as_sent`, the
// JSON the value was read from, unchanged (an integer stays an integer).
OpStatus set_parameter(const Services& services, std::string slot_id, std::string parameter_id,
                       effects::ParameterValue value, const json::Value& as_sent);

// The parameter list of a built-in effect, from a throw-away instance.
OpResult<std::vector<effects::ParameterDefinition>> builtin_effect_parameters(const Services& services,
                                                                              std::string_view effect_id);

}  // namespace glowmere::operations
