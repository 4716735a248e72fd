// Live effect slots: start, stop, retarget and tune them, and describe the
// built-in effects. None of these waits for the render loop: each change is
// one non-blocking message, and a full queue is reported, not waited out.

#include <optional>
#include <string>
#include <vector>

#include "commands/builtin_effect_definition.hpp"
#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "commands/slot_counter.hpp"
#include "effects/effect_catalogue.hpp"
#include "effects/instantiate_effect.hpp"
#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_parser.hpp"
#include "json/writer.hpp"

namespace glowmere::commands {
namespace {

using FixtureIdList = std::optional<std::vector<std::string>>;

// {"effect_id":…,"slot_id":…,"target_fixture_ids":[…]|null}
std::string effect_started_payload(const std::string& slot_id, const std::string& effect_id,
                                   const FixtureIdList& targets) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("effect_id", effect_id).member("slot_id", slot_id).member("target_fixture_ids", targets);
    w.end_object();
    return out;
}

// {"slot_id":…|null}
std::string effect_stopped_payload(const std::optional<std::string>& slot_id) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("slot_id", slot_id);
    w.end_object();
    return out;
}

// {"parameter_id":…,"slot_id":…,"value":<the value as sent>}
std::string parameter_changed_payload(const std::string& slot_id, const std::string& parameter_id,
                                      const json::Value& value) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("parameter_id", parameter_id).member("slot_id", slot_id).member("value", value);
    w.end_object();
    return out;
}

CommandResult start_effect(const CommandEnv& env, std::string effect_id, FixtureIdList targets) {
    auto definition = builtin_effect_definition(effect_id);
    engine::RenderSender sender;
    effects::EffectInstancePtr instance;
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto& state = **locked;
        // The effect's factory runs under the lock.
        auto made = effects::instantiate_effect(state.effect_registry, std::move(definition));
        if (!made) return util::Err(std::move(made).error());
        if (!state.render_sender) return util::Err(std::string(kRenderLoopNotStartedEffects));
        instance = std::move(made).value();
        sender = *state.render_sender;
    }
    std::string slot_id = next_slot_id(kSlotPrefixEffect);
    auto outcome = engine::try_send_render_command(
        sender, engine::StartEffect{slot_id, effect_id, targets, std::move(instance), {}});
    if (!outcome.sent()) return util::Err(with_reason("Senden des Effekts fehlgeschlagen: ", outcome.reason()));
    emit_quietly(*env.shell, "effekt-gestartet", effect_started_payload(slot_id, effect_id, targets));
    return ok_text(slot_id);
}

CommandResult stop_effect(const CommandEnv& env, std::optional<std::string> slot_id) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto& state = **locked;
        if (!state.render_sender) return util::Err(std::string(kRenderLoopNotStartedEffects));
        // Sent under the lock; the send never waits.
        auto outcome = engine::try_send_render_command(*state.render_sender, engine::StopEffect{slot_id});
        if (!outcome.sent())
            return util::Err(with_reason("Senden der Stopp-Nachricht fehlgeschlagen: ", outcome.reason()));
    }
    emit_quietly(*env.shell, "effekt-gestoppt", effect_stopped_payload(slot_id));
    return ok_null();
}

CommandResult update_target_fixtures(const CommandEnv& env, std::string slot_id, FixtureIdList targets) {
    auto locked = env.state->lock();
    if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
    auto& state = **locked;
    if (!state.render_sender) return util::Err(std::string(kRenderLoopNotStartedEffects));
    auto outcome = engine::try_send_render_command(
        *state.render_sender, engine::UpdateTargetFixtures{std::move(slot_id), std::move(targets)});
    if (!outcome.sent())
        return util::Err(
            with_reason("Senden der UpdateTargetFixtures-Nachricht fehlgeschlagen: ", outcome.reason()));
    return ok_null();
}

CommandResult set_parameter(const CommandEnv& env, std::string slot_id, std::string parameter_id,
                            std::string value_json) {
    auto json_value = parse_json_text(value_json);
    if (!json_value) return util::Err("Ungueltiges JSON-Format: " + json_value.error());
    auto value = effects::parse_parameter_value(*json_value);
    if (!value) return util::Err(std::move(value).error());
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto& state = **locked;
        if (!state.render_sender) return util::Err(std::string(kRenderLoopNotStartedEffects));
        auto outcome = engine::try_send_render_command(
            *state.render_sender, engine::SetParameter{slot_id, parameter_id, std::move(value).value()});
        if (!outcome.sent())
            return util::Err(with_reason("Senden der Parameter-Aktualisierung fehlgeschlagen: ", outcome.reason()));
    }
    emit_quietly(*env.shell, "parameter-geaendert", parameter_changed_payload(slot_id, parameter_id, *json_value));
    return ok_null();
}

CommandResult get_effect_parameters(const CommandEnv& env, std::string effect_id) {
    std::vector<effects::ParameterDefinition> parameters;
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        // A throw-away instance: it carries the effect's own parameter list.
        auto instance = effects::instantiate_effect((*locked)->effect_registry, builtin_effect_definition(effect_id));
        if (!instance) return util::Err(std::move(instance).error());
        parameters = effects::clone_parameter_definitions((*instance)->definition().parameter);
    }
    return ok_raw_json(effects::parameter_definitions_to_compact_json(parameters));
}

}  // namespace

void register_effect_commands(Dispatcher& d) {
    d.add_sync("start_effect", args(arg<std::string>("effectId"), arg<FixtureIdList>("targetFixtureIds")),
               Uses::State, start_effect);
    d.add_sync("stop_effect", args(arg<std::optional<std::string>>("slotId")), Uses::State, stop_effect);
    d.add_sync("update_target_fixtures",
               args(arg<std::string>("slotId"), arg<FixtureIdList>("targetFixtureIds")), Uses::State,
               update_target_fixtures);
    d.add_sync("set_parameter",
               args(arg<std::string>("slotId"), arg<std::string>("id"), arg<std::string>("valueJson")),
               Uses::State, set_parameter);
    d.add_sync("list_effects", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        return ok_raw_json(effects::builtin_effect_catalogue_json(json::Layout::Compact));
    });
    d.add_sync("get_effect_parameters", args(arg<std::string>("effectId")), Uses::State, get_effect_parameters);
}

}  // namespace glowmere::commands
