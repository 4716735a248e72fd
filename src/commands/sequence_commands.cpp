// Timeline transport: hand a sequence to the render loop and drive its
// playback. Each command checks its arguments, puts one message on the render
// queue without waiting and returns; what the user then sees comes from the
// render loop's own events ("sequence-state", "effekt-gestoppt").

#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/parameter_value_parser.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "operations/sequence_operations.hpp"

namespace glowmere::commands {
namespace {

// The common end of each transport command: success becomes a null answer, failure one of the
// wordings for a lock, a render loop that has not started, or a failed send. A null answer
// therefore means the message was queued, not that the render loop has acted on it.
CommandResult transport_result(const operations::OpStatus& status) {
    if (!status)
        return util::Err(
            error_text(status.error(), {kLockPrefix, kRenderLoopNotStarted, "Senden fehlgeschlagen: ", {}}));
    return ok_null();
}

// The text is parsed here, before anything is queued, so a malformed sequence is reported to the
// caller and the render loop keeps what it has.
CommandResult set_sequence(const CommandEnv& env, std::string sequence_json) {
    auto sequence = engine::parse_sequence_json(sequence_json);
    if (!sequence) return util::Err("Sequence-JSON ungueltig: " + sequence.error());
    return transport_result(operations::set_sequence(*env.services, std::move(sequence).value()));
}

// The value passes two checks before it is sent: it must be JSON, and that JSON must be a tagged
// parameter value. The segment and parameter ids are passed on without being looked up here, so a
// null answer does not prove that such a segment exists.
CommandResult set_segment_parameter(const CommandEnv& env, std::string segment_id, std::string parameter_id,
                                    std::string value_json) {
    auto json_value = parse_json_text(value_json);
    if (!json_value) return util::Err("Ungueltiges JSON-Format: " + json_value.error());
    auto value = effects::parse_parameter_value(*json_value);
    // The value reader's message is returned as it is; only the JSON syntax error above gets a
    // prefix.
    if (!value) return util::Err(std::move(value).error());
    return transport_result(operations::set_segment_parameter(*env.services, std::move(segment_id),
                                                              std::move(parameter_id), std::move(value).value()));
}

}  // namespace

// All of these bodies use env.services, so all are marked Uses::State, and none touches a file, so
// plain add_sync is enough. The short ones are lambdas that wrap one operation in
// transport_result; those that must parse JSON first are named functions above.
void register_sequence_commands(Dispatcher& d) {
    d.about("Hand a sequence (timeline) to the render loop", Answer::null());
    d.add_sync("set_sequence", args(json_arg<engine::Sequence>("sequenceJson")), Uses::State, set_sequence);
    d.about(
        "Play the loaded sequence from its position; one that has played to its end answers ok and stays at "
        "its end, stopped, until `stop_sequence` or `set_sequence_position` moves it (with the loop switched on "
        "it starts over)",
        Answer::null());
    d.add_sync("play_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return transport_result(operations::play_sequence(*env.services)); });
    d.about("Pause the sequence (a paused sequence still sends `sequence-state` every frame)", Answer::null());
    d.add_sync("pause_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return transport_result(operations::pause_sequence(*env.services)); });
    d.about("Stop the sequence and go back to its start (a stopped sequence still sends `sequence-state` every frame)",
            Answer::null());
    d.add_sync("stop_sequence", no_args(), Uses::State,
               [](const CommandEnv& env) { return transport_result(operations::stop_sequence(*env.services)); });
    d.about("Seek the sequence to a position in milliseconds", Answer::null());
    // The position is unsigned, so there is no value before the start. It is not compared with the
    // sequence's length here.
    d.add_sync("set_sequence_position", args(arg<std::uint64_t>("positionMs")), Uses::State,
               [](const CommandEnv& env, std::uint64_t position_ms) {
                   return transport_result(operations::set_sequence_position(*env.services, position_ms));
               });
    d.about("Show the sequence at a fixed position while editing (null: follow playback)", Answer::null());
    // Null and 0 mean different things: null gives the view back to playback, while 0 holds it at
    // the very start. The optional is handed on unchanged to keep that difference.
    d.add_sync("set_preview_override", args(arg<std::optional<std::uint64_t>>("previewMs")), Uses::State,
               [](const CommandEnv& env, std::optional<std::uint64_t> preview_ms) {
                   return transport_result(operations::set_preview_override(*env.services, preview_ms));
               });
    d.about("Set a parameter of a timeline segment (a tagged parameter value as JSON)", Answer::null());
    // valueJson is JSON inside a string argument, so the body receives text and does the parsing
    // itself; the ids are ordinary strings.
    d.add_sync("set_segment_parameter",
               args(arg<std::string>("segmentId"), arg<std::string>("parameterId"),
                    json_arg<effects::TaggedParameterValue>("valueJson")),
               Uses::State, set_segment_parameter);
    d.about("Loop the sequence at its end, or not", Answer::null());
    // Sets the state given and does not toggle it, so repeating the call with the same value asks
    // for the same result.
    d.add_sync("set_sequence_loop", args(arg<bool>("loopActive")), Uses::State, [](const CommandEnv& env, bool on) {
        return transport_result(operations::set_sequence_loop(*env.services, on));
    });
    d.about("Set the crossfade time between segments in milliseconds", Answer::null());
    // Milliseconds like the position above, and likewise passed on without a range check in this
    // body.
    d.add_sync("set_sequence_crossfade", args(arg<std::uint64_t>("crossfadeMs")), Uses::State,
               [](const CommandEnv& env, std::uint64_t crossfade_ms) {
                   return transport_result(operations::set_sequence_crossfade(*env.services, crossfade_ms));
               });
}

}  // namespace glowmere::commands
