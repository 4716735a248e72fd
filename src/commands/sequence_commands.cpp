// Timeline transport: hand a sequence to the render loop and drive its
// playback. Each command checks its arguments, puts one message on the render
// queue without waiting and returns; what the user then sees comes from the
// render loop's own events ("sequence-state", "effekt-gestoppt").

#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/parameter_value_parser.hpp"
#include "engine/sequence.hpp"
#include "engine/sequence_json.hpp"
#include "engine/timeline_registry.hpp"

namespace glowmere::commands {
namespace {

// Copies the sending end under the lock and sends after releasing it.
CommandResult send_transport(const CommandEnv& env, engine::RenderCommand message) {
    auto sender = copy_render_sender(env.state, kLockPrefix);
    if (!sender) return util::Err(std::move(sender).error());
    if (!*sender) return util::Err(std::string(kRenderLoopNotStarted));
    auto outcome = engine::try_send_render_command(**sender, std::move(message));
    if (!outcome.sent()) return util::Err(with_reason("Senden fehlgeschlagen: ", outcome.reason()));
    return ok_null();
}

CommandResult set_sequence(const CommandEnv& env, std::string sequence_json) {
    auto sequence = engine::parse_sequence_json(sequence_json);
    if (!sequence) return util::Err("Sequence-JSON ungueltig: " + sequence.error());
    engine::SetSequence message;
    message.sequence = engine::make_opaque_box<engine::Sequence>(std::move(sequence).value());
    // Every sequence gets a registry of its own with the built-in effects,
    // built before the state lock is taken.
    message.registry = engine::new_timeline_registry();
    return send_transport(env, std::move(message));
}

CommandResult set_segment_parameter(const CommandEnv& env, std::string segment_id, std::string parameter_id,
                                    std::string value_json) {
    auto json_value = parse_json_text(value_json);
    if (!json_value) return util::Err("Ungueltiges JSON-Format: " + json_value.error());
    auto value = effects::parse_parameter_value(*json_value);
    if (!value) return util::Err(std::move(value).error());
    return send_transport(env, engine::SetSegmentParameter{std::move(segment_id), std::move(parameter_id),
                                                           std::move(value).value()});
}

}  // namespace

void register_sequence_commands(Dispatcher& d) {
    d.add_sync("set_sequence", args(arg<std::string>("sequenceJson")), Uses::State, set_sequence);
    d.add_sync("play_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return send_transport(env, engine::PlaySequence{}); });
    d.add_sync("pause_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return send_transport(env, engine::PauseSequence{}); });
    d.add_sync("stop_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return send_transport(env, engine::StopSequence{}); });
    d.add_sync("set_sequence_position", args(arg<std::uint64_t>("positionMs")), Uses::State,
               [](const CommandEnv& env, std::uint64_t position_ms) {
                   return send_transport(env, engine::SetSequencePosition{position_ms});
               });
    d.add_sync("set_preview_override", args(arg<std::optional<std::uint64_t>>("previewMs")), Uses::State,
               [](const CommandEnv& env, std::optional<std::uint64_t> preview_ms) {
                   return send_transport(env, engine::SetPreviewOverride{preview_ms});
               });
    d.add_sync("set_segment_parameter",
               args(arg<std::string>("segmentId"), arg<std::string>("parameterId"), arg<std::string>("valueJson")),
               Uses::State, set_segment_parameter);
    d.add_sync("set_sequence_loop", args(arg<bool>("loopActive")), Uses::State, [](const CommandEnv& env, bool on) {
        return send_transport(env, engine::SetSequenceLoop{on});
    });
    d.add_sync("set_sequence_crossfade", args(arg<std::uint64_t>("crossfadeMs")), Uses::State,
               [](const CommandEnv& env, std::uint64_t crossfade_ms) {
                   return send_transport(env, engine::SetSequenceCrossfade{crossfade_ms});
               });
}

}  // namespace glowmere::commands
