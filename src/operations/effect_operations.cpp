/*
 * Turns requests about effect slots into commands for the render loop. A start first makes an
 * instance and tries it, then reserves a place, draws a slot id and sends the instance;
 * start_effect chains both halves, and start_builtin_effect only fills in its request. Events are
 * announced after a command was sent successfully, so a refused one leaves no event behind.
 * Functions that begin an operation check for poisoned state before doing anything else.
 */
#include "operations/effect_operations.hpp"

#include <variant>

#include "effects/instantiate_effect.hpp"
#include "effects/parameter_definition_json.hpp"
#include "engine/event_names.hpp"
#include "engine/event_payloads.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/live_slot_trial.hpp"
#include "operations/slot_counter.hpp"
#include "operations/state_events.hpp"

namespace glowmere::operations {
namespace {

// The instance, tried before it may enter the render loop.
util::Result<effects::EffectInstancePtr> make_tried_instance(const effects::EffectRegistry& registry,
                                                             const engine::LiveSlotGate& gate,
                                                             effects::EffectDefinition definition,
                                                             const effects::ParameterMap& start_values) {
    auto made = effects::instantiate_effect(registry, std::move(definition));
    if (!made) return util::Err(std::move(made).error());
    // The trial gets the instance made above, the same one returned below and later sent to the
    // render loop. If it fails, the error goes out and the instance ends with this function.
    if (auto tried = try_before_live_slot(gate, **made, start_values); !tried)
        return util::Err(std::move(tried).error());
    return std::move(made).value();
}

// "effekt-gestartet" as the request asks, after the start was sent.
void announce_start(const Services& services, const std::string& slot_id, const LiveSlotStart& request) {
    switch (request.announcement) {
        case StartAnnouncement::None: return;
        case StartAnnouncement::Effect:
            announce(services, engine::events::kEffectStarted,
                     engine::effect_started_payload(slot_id, request.effect_id, request.targets));
            return;
        case StartAnnouncement::EffectWithSource: {
            // get_if yields null when the definition is not Lua; the event then carries an empty
            // source. The view points into the request's definition, so that must still hold its
            // source here: start_effect copies it for this case instead of moving it out.
            const auto* lua = std::get_if<effects::LuaComputation>(&request.definition.computation);
            announce(services, engine::events::kEffectStarted,
                     engine::script_effect_started_payload(
                         slot_id, request.effect_id, lua ? std::string_view(lua->source_code) : "", request.targets));
            return;
        }
    }
}

}  // namespace

OpResult<effects::EffectInstancePtr> prepare_effect(const Services& services, effects::EffectDefinition definition,
                                                    const effects::ParameterMap& start_values) {
    // Checked before the instance is made, so no script code runs on poisoned state.
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    auto made = make_tried_instance(*services.effect_registry, services.render.slot_gate(), std::move(definition),
                                    start_values);
    if (!made) return op_err(ErrorKind::EffectFailed, std::move(made).error());
    // Comes after the trial, so a broken effect is reported as EffectFailed even while no render
    // loop runs.
    if (!services.render.started()) return op_err(ErrorKind::RenderLoopMissing);
    return std::move(made).value();
}

boost::asio::awaitable<OpResult<effects::EffectInstancePtr>> prepare_effect_async(ServicesHandle services,
                                                                                  effects::EffectDefinition definition,
                                                                                  effects::ParameterMap start_values) {
    // Checked once, before the job is handed to the pool; it is not repeated when the coroutine
    // resumes.
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    // The job holds only what it reads, never the services themselves.
    auto making = services->blocking_work->run([registry = services->effect_registry, link = services->render,
                                                definition = std::move(definition),
                                                start_values = std::move(start_values)]() mutable {
        // The lambda is mutable so that its captured definition can be moved on. That uses the
        // capture up, so the job is good for one run.
        return make_tried_instance(*registry, link.slot_gate(), std::move(definition), start_values);
    });
    auto made = co_await std::move(making);
    if (!made) co_return op_err(ErrorKind::EffectFailed, std::move(made).error());
    // Read after the wait, so it reflects the render loop at the time the instance is ready, not
    // when the call began. The coroutine owns its services handle, which keeps it valid across the
    // suspension.
    if (!services->render.started()) co_return op_err(ErrorKind::RenderLoopMissing);
    co_return std::move(made).value();
}

OpResult<std::string> start_prepared_effect(const Services& services, effects::EffectInstancePtr instance,
                                            LiveSlotStart request) {
    // Asked again although preparing asked already: a caller of the two-step form may do work of
    // its own in between.
    if (!services.render.started()) return op_err(ErrorKind::RenderLoopMissing);
    // A start without targets replaces every slot, so the cap never refuses it.
    auto ticket = services.render.reserve_slot(!request.targets.has_value());
    if (!ticket) return op_err(ErrorKind::SlotLimit);
    // Drawn after the place is reserved, so a start refused by the cap uses up no number. A send
    // that fails after this point has already used one.
    std::string slot_id = next_slot_id(request.slot_id_prefix);
    // The id and targets are copied: the announcement names them after the send.
    auto sent =
        services.render.send_now(engine::StartEffect{slot_id, request.effect_id, request.targets, std::move(instance),
                                                     std::move(request.parameter), std::move(*ticket)});
    if (!sent) return util::Err(std::move(sent).error());
    announce_start(services, slot_id, request);
    return slot_id;
}

// Checks poisoned state only through prepare_effect, and returns its failure before any place or
// slot id is taken.
OpResult<std::string> start_effect(const Services& services, LiveSlotStart request) {
    // A definition whose source is announced is kept for it; any other is handed over.
    const bool keep = request.announcement == StartAnnouncement::EffectWithSource;
    // With keep false the definition is moved out and the request goes on with an emptied one,
    // which is fine because only EffectWithSource reads it later. The parameters are passed by
    // reference and merely read, so the request still holds them for the start command.
    auto instance =
        prepare_effect(services, keep ? request.definition : std::move(request.definition), request.parameter);
    if (!instance) return util::Err(std::move(instance).error());
    return start_prepared_effect(services, std::move(instance).value(), std::move(request));
}

OpResult<std::string> start_builtin_effect(const Services& services, std::string_view effect_id, FixtureIdList targets,
                                           std::string slot_id_prefix, StartAnnouncement announcement) {
    // The members are filled by position, so this list must follow the order declared in
    // LiveSlotStart; the empty braces are the start values.
    return start_effect(services, LiveSlotStart{builtin_effect_definition(effect_id),
                                                std::string(effect_id),
                                                std::move(targets),
                                                {},
                                                std::move(slot_id_prefix),
                                                announcement});
}

// The id is copied into the command because the event needs it afterwards. The event tells that
// the stop was sent; nothing here waits for the render loop to carry it out.
OpStatus stop_effect(const Services& services, std::optional<std::string> slot_id) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    if (auto sent = services.render.send_now(engine::StopEffect{slot_id}); !sent) return sent;
    announce(services, engine::events::kEffectStopped, engine::effect_stopped_payload(slot_id));
    return op_ok();
}

OpStatus stop_all_effects_unannounced(const Services& services) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    // An absent id means every slot, as in stop_effect.
    return services.render.send_now(engine::StopEffect{std::nullopt});
}

OpStatus update_target_fixtures(const Services& services, std::string slot_id, FixtureIdList targets) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    // Both arguments can be moved, since no event needs them after the send.
    return services.render.send_now(engine::UpdateTargetFixtures{std::move(slot_id), std::move(targets)});
}

OpStatus set_parameter(const Services& services, std::string slot_id, std::string parameter_id,
                       effects::ParameterValue value, const json::Value& as_sent) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    // The ids are copied because the event names them below; the value is moved, as the event
    // carries as_sent in its place.
    if (auto sent = services.render.send_now(engine::SetParameter{slot_id, parameter_id, std::move(value)}); !sent)
        return sent;
    announce(services, engine::events::kParameterChanged,
             engine::parameter_changed_payload(slot_id, parameter_id, as_sent));
    return op_ok();
}

OpResult<std::vector<effects::ParameterDefinition>> builtin_effect_parameters(const Services& services,
                                                                              std::string_view effect_id) {
    if (services.state_poisoned()) return op_err(ErrorKind::StatePoisoned);
    // No trial and no check for a running render loop: this instance is never sent there, it only
    // supplies its definition.
    auto instance = effects::instantiate_effect(*services.effect_registry, builtin_effect_definition(effect_id));
    if (!instance) return op_err(ErrorKind::EffectFailed, std::move(instance).error());
    // Cloned because the list belongs to the instance, which is destroyed on return.
    return effects::clone_parameter_definitions((*instance)->definition().parameter);
}

}  // namespace glowmere::operations
