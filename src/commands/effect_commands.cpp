// Live effect slots: start, stop, retarget and tune them, and describe the
// built-in effects. None of these waits for the render loop: each change is
// one non-blocking message, and a full queue is reported, not waited out.

#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/effect_catalogue.hpp"
#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_parser.hpp"
#include "operations/effect_operations.hpp"

namespace glowmere::commands {
namespace {

using operations::FixtureIdList;

// Gathers the texts error_text chooses from for the commands here. The lock prefix and the text
// for a render loop that was never started are shared; the prefix for a failed send differs per
// command, so each caller passes its own.
ErrorWording effect_wording(std::string_view send_prefix) {
    return {kMutexLockPrefix, kRenderLoopNotStartedEffects, send_prefix, {}};
}

// Sends no event itself: StartAnnouncement::Effect tells the operation how to announce the start.
// The answer is the id from the operation, which the caller must keep to stop, retarget or tune
// this slot later.
CommandResult start_effect(const CommandEnv& env, std::string effect_id, FixtureIdList targets) {
    auto slot_id = operations::start_builtin_effect(*env.services, effect_id, std::move(targets), "slot-",
                                                    operations::StartAnnouncement::Effect);
    if (!slot_id) return util::Err(error_text(slot_id.error(), effect_wording("Senden des Effekts fehlgeschlagen: ")));
    return ok_text(*slot_id);
}

// An absent slot_id is passed on as nullopt rather than refused, because that is the request to
// stop every slot.
CommandResult stop_effect(const CommandEnv& env, std::optional<std::string> slot_id) {
    auto stopped = operations::stop_effect(*env.services, std::move(slot_id));
    if (!stopped)
        return util::Err(error_text(stopped.error(), effect_wording("Senden der Stopp-Nachricht fehlgeschlagen: ")));
    return ok_null();
}

CommandResult update_target_fixtures(const CommandEnv& env, std::string slot_id, FixtureIdList targets) {
    auto sent = operations::update_target_fixtures(*env.services, std::move(slot_id), std::move(targets));
    if (!sent)
        return util::Err(
            error_text(sent.error(), effect_wording("Senden der UpdateTargetFixtures-Nachricht fehlgeschlagen: ")));
    return ok_null();
}

// The value arrives as JSON text and passes two checks before the operation is called, so bad
// input changes nothing. Text such as a lone { fails the first and is answered with the JSON
// prefix; well-formed JSON that is no parameter value fails the second, whose text is answered
// unchanged.
CommandResult set_parameter(const CommandEnv& env, std::string slot_id, std::string parameter_id,
                            std::string value_json) {
    auto json_value = parse_json_text(value_json);
    if (!json_value) return util::Err("Ungueltiges JSON-Format: " + json_value.error());
    auto value = effects::parse_parameter_value(*json_value);
    if (!value) return util::Err(std::move(value).error());
    // The operation takes both the typed value and the JSON it was read from. Only value is moved
    // from, so json_value is still whole here.
    auto sent = operations::set_parameter(*env.services, std::move(slot_id), std::move(parameter_id),
                                          std::move(value).value(), *json_value);
    if (!sent)
        return util::Err(
            error_text(sent.error(), effect_wording("Senden der Parameter-Aktualisierung fehlgeschlagen: ")));
    return ok_null();
}

// The wording has an empty send prefix, as the command has no send text of its own.
CommandResult get_effect_parameters(const CommandEnv& env, std::string effect_id) {
    auto parameters = operations::builtin_effect_parameters(*env.services, effect_id);
    if (!parameters) return util::Err(error_text(parameters.error(), effect_wording({})));
    return ok_raw_json(effects::parameter_definitions_to_compact_json(*parameters));
}

}  // namespace

// Each about() must stay directly above its registration, since the dispatcher holds the
// description for the next command added. Arguments reach a body by position: swapping slotId and
// id in set_parameter would still compile, as both are strings.
void register_effect_commands(Dispatcher& d) {
    d.about("Start a built-in effect in a new live slot, on the given fixtures or all", Answer::text("the slot id"));
    d.add_sync("start_effect", args(arg<std::string>("effectId"), arg<FixtureIdList>("targetFixtureIds")), Uses::State,
               start_effect);
    d.about("Stop one live slot, or every slot when slotId is absent", Answer::null());
    d.add_sync("stop_effect", args(arg<std::optional<std::string>>("slotId")), Uses::State, stop_effect);
    d.about("Change the fixtures a live slot renders to (absent: all)", Answer::null());
    d.add_sync("update_target_fixtures", args(arg<std::string>("slotId"), arg<FixtureIdList>("targetFixtureIds")),
               Uses::State, update_target_fixtures);
    d.about("Set a parameter of a live slot (a tagged parameter value as JSON)", Answer::null());
    d.add_sync(
        "set_parameter",
        args(arg<std::string>("slotId"), arg<std::string>("id"), json_arg<effects::TaggedParameterValue>("valueJson")),
        Uses::State, set_parameter);
    d.about("List the built-in effects", Answer::list("effect catalogue records"));
    // Uses::Nothing lets this answer before the services are registered, so the body must not
    // touch env.services.
    d.add_sync("list_effects", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        return ok_raw_json(effects::builtin_effect_catalogue_json(json::Layout::Compact));
    });
    d.about("List an effect's parameter definitions", Answer::list("parameter definitions"));
    d.add_sync("get_effect_parameters", args(arg<std::string>("effectId")), Uses::State, get_effect_parameters);
}

}  // namespace glowmere::commands
