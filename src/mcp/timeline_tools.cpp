// The timeline edit tools. Each checks and converts what the timeline cannot
// take as text (easing, blend-mode and marker-kind names, tagged values),
// fills in the defaults, makes the id of a new thing, and sends exactly one
// edit to the render loop, which applies it or refuses it with its own
// (German) text. The timeline's rules live with the render loop, not here.

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/timeline/sequence.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tool_effect_definitions.hpp"
#include "mcp/tool_support.hpp"
#include "operations/sequence_edit_operations.hpp"
#include "util/uuid.hpp"

namespace glowmere::mcp::tools {
namespace {

// Used when a new marker comes without a colour; tracks and segments take the engine's default
// instead.
constexpr std::string_view kDefaultMarkerColor = "#f59e0b";

// Turns a name into an enumerator by its position in the table: a match at index 2 gives the
// enumerator with value 2. The table must therefore list the names in enumerator order, starting
// from value 0; a name inserted in the wrong place would silently shift the meaning of those after
// it. The comparison is exact, including case. E must be written at the call, since the arguments
// do not reveal it; N is deduced.
template <class E, std::size_t N>
std::optional<E> match_name(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

// Turns a failed match into an error that quotes the name, so the client sees what was not
// understood. An empty string is looked up like other text and does not count as "not given".
util::Result<engine::Easing, ToolError> parse_easing_name(std::string_view name) {
    if (auto easing = match_name<engine::Easing>(engine::kEasingNames, name)) return *easing;
    return util::Err(invalid_params("Unknown easing function: '" + std::string(name) + "'"));
}

// An optional easing name: none stays none.
util::Result<std::optional<engine::Easing>, ToolError> parse_optional_easing(const std::optional<std::string>& name) {
    if (!name) return std::optional<engine::Easing>{};
    auto easing = parse_easing_name(*name);
    // Passes the error on under the outer result type. Success has two forms here, no easing or a
    // parsed one, and the caller must keep both apart from failure.
    if (!easing) return util::Err(std::move(easing).error());
    return std::optional<engine::Easing>(*easing);
}

// Words like "nan" and "inf" read as numbers; a tempo must be a real one,
// or the stored sequence would not read back.
util::Result<std::optional<double>, ToolError> checked_bpm(std::optional<double> bpm) {
    // Tests only for NaN and the infinities. A missing tempo passes as missing, and values such as
    // 0 or -5 go on to the render loop.
    if (bpm && !std::isfinite(*bpm)) return util::Err(invalid_params("bpm must be a finite number"));
    return bpm;
}

// Sends the edit and answers `text` once the render loop has accepted it.
Reply send_edit(ToolEnv env, engine::SequenceEdit edit, std::string text) {
    // All parameters are taken by value, so they live in the coroutine's frame and stay valid
    // while it is suspended waiting for the render loop.
    auto applying = operations::edit_sequence(env.services, std::move(edit));
    auto applied = co_await std::move(applying);
    if (applied) co_return text_tool_result(std::move(text));
    // A refusal means the edit itself was not acceptable, so its detail text reaches the client as
    // an invalid-params error. Other failures, where the render loop gave no such verdict, go
    // through the shared mapping below.
    if (applied.error().kind == operations::ErrorKind::Refused)
        co_return util::Err(invalid_params(std::move(applied).error().detail));
    co_return util::Err(render_reply_tool_error(applied.error()));
}

}  // namespace

// The tempo is checked before an id is made, so a bad request sends no edit.
Reply create_sequence(ToolEnv env, CreateSequenceRequest request) {
    auto bpm = checked_bpm(request.bpm);
    if (!bpm) co_return util::Err(std::move(bpm).error());
    std::string id = util::new_uuid_v4();
    // The id is copied into the edit, not moved, because the answer text on the next statement
    // still needs it. That answer is how the client learns the id for later calls.
    engine::CreateSequence edit{id, std::move(request.label), request.duration_ms, *bpm};
    auto sending = send_edit(std::move(env), std::move(edit), "Created sequence '" + id + "'");
    co_return co_await std::move(sending);
}

Reply update_sequence_meta(ToolEnv env, UpdateSequenceMetaRequest request) {
    auto bpm = checked_bpm(request.bpm);
    if (!bpm) co_return util::Err(std::move(bpm).error());
    // The whole request becomes the edit, including its own bpm; the checked result above serves
    // only as a test.
    engine::UpdateSequenceMeta edit = std::move(request);
    auto sending = send_edit(std::move(env), std::move(edit), "Sequence metadata updated");
    co_return co_await std::move(sending);
}

Reply add_track(ToolEnv env, AddTrackRequest request) {
    engine::Track track;
    track.id = util::new_uuid_v4();
    track.name = std::move(request.name);
    // A missing colour is filled in here, so the track reaches the render loop with one set. A
    // missing fixture list leaves the track's initial list untouched.
    track.color = request.color ? std::move(*request.color) : std::string(engine::kDefaultTimelineColor);
    if (request.target_fixture_ids) track.target_fixture_ids = std::move(*request.target_fixture_ids);
    // Built as its own statement before the track is moved. Function arguments have no fixed
    // evaluation order, so composing the text inside the call could read an id that was already
    // moved away.
    std::string text = "Added track '" + track.id + "'";
    auto sending = send_edit(std::move(env), engine::AddTrack{std::move(track)}, std::move(text));
    co_return co_await std::move(sending);
}

Reply remove_track(ToolEnv env, RemoveTrackRequest request) {
    // The text takes its copy of the track id before the request is moved into the edit. It is
    // sent only if the edit is accepted, so the past tense holds.
    std::string text = "Removed track '" + request.track_id + "'";
    engine::RemoveTrack edit = std::move(request);
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

Reply update_track(ToolEnv env, UpdateTrackRequest request) {
    // The answer names the track but not which fields changed; those travel in the request, which
    // is passed on whole.
    std::string text = "Updated track '" + request.track_id + "'";
    engine::UpdateTrack edit = std::move(request);
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

// Builds a complete segment from a short request: fresh id, built-in effect and defaults for what
// was left out. The start and end times are passed on as given.
Reply add_segment(ToolEnv env, AddSegmentRequest request) {
    engine::SequenceSegment segment;
    segment.id = util::new_uuid_v4();
    // Without a label the effect id doubles as one. It is copied, since the next line needs it
    // again.
    segment.label = request.label ? std::move(*request.label) : request.effect_id;
    segment.effect_definition = mcp_builtin_effect_definition(request.effect_id);
    segment.start_ms = request.start_ms;
    segment.end_ms = request.end_ms;
    // The request places the segment by track_id alone, so this number is fixed at 0 for each
    // segment made here.
    segment.track = 0;
    segment.track_id = std::move(request.track_id);
    segment.blend_mode = engine::BlendMode::Normal;
    // A missing opacity counts as 1.0, and a given one goes through the same clamp, so the stored
    // segment starts with a value already limited.
    segment.opacity = engine::clamp_segment_opacity(request.opacity.value_or(1.0));
    segment.color = request.color ? std::move(*request.color) : std::string(engine::kDefaultTimelineColor);
    // An empty list means "every fixture", as no list does.
    if (request.target_fixture_ids && !request.target_fixture_ids->empty())
        segment.target_fixture_ids = std::move(request.target_fixture_ids);
    std::string text = "Added segment '" + segment.id + "'";
    auto sending = send_edit(std::move(env), engine::AddSegment{std::move(segment)}, std::move(text));
    co_return co_await std::move(sending);
}

Reply remove_segment(ToolEnv env, RemoveSegmentRequest request) {
    // Composed first, because the move below may leave segment_id empty.
    std::string text = "Removed segment '" + request.segment_id + "'";
    engine::RemoveSegment edit = std::move(request);
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

Reply move_segment(ToolEnv env, MoveSegmentRequest request) {
    // Reports only the segment's id, not its new place; the target travels unchanged inside the
    // request.
    std::string text = "Moved segment '" + request.segment_id + "'";
    engine::MoveSegment edit = std::move(request);
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

// Fields left out stay empty optionals in the edit instead of receiving defaults as in
// add_segment, so the render loop can tell "not mentioned" from a new value.
Reply update_segment(ToolEnv env, UpdateSegmentRequest request) {
    std::optional<engine::BlendMode> blend_mode;
    if (request.blend_mode) {
        // An unknown name makes blend_mode empty again, which the next line reports. Without that
        // check a misspelt mode would look like one that was not given, and the call would claim
        // success.
        blend_mode = match_name<engine::BlendMode>(engine::kBlendModeNames, *request.blend_mode);
        if (!blend_mode) co_return util::Err(invalid_params("Unknown blend mode: '" + *request.blend_mode + "'"));
    }
    // Must come before the edit is built, which moves segment_id out of the request.
    std::string text = "Updated segment '" + request.segment_id + "'";
    // The render loop clamps the opacity (NaN to 0) and reads an empty target
    // list and a loop length of 0 as "none".
    engine::UpdateSegment edit{std::move(request.segment_id),
                               std::move(request.label),
                               std::move(request.color),
                               request.opacity,
                               blend_mode,
                               request.loop_dauer_ms,
                               std::move(request.target_fixture_ids)};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

Reply set_segment_static_parameter(ToolEnv env, SetSegmentStaticParameterRequest request) {
    // The JSON text is converted before anything is sent, so a value that cannot be read ends the
    // call here with the reader's own error and leaves the timeline untouched.
    auto tagged = read_tagged_value(request.value_json);
    if (!tagged) co_return util::Err(std::move(tagged).error());
    // Uses both ids, so it has to be finished before the edit below takes them over.
    std::string text = "Set static parameter '" + request.parameter_id + "' on segment '" + request.segment_id + "'";
    engine::SetSegmentStaticParameter edit{std::move(request.segment_id), std::move(request.parameter_id),
                                           std::move(tagged->value)};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

Reply set_segment_transition(ToolEnv env, SetSegmentTransitionRequest request) {
    // The fade-in name is checked first, so when both names are wrong the client hears only about
    // this one. Both must pass before an edit is sent, so a transition is not half applied.
    auto fade_in = parse_optional_easing(request.fade_in_easing);
    if (!fade_in) co_return util::Err(std::move(fade_in).error());
    auto fade_out = parse_optional_easing(request.fade_out_easing);
    if (!fade_out) co_return util::Err(std::move(fade_out).error());
    std::string text = "Set transition on segment '" + request.segment_id + "'";
    // Dereferencing each result yields an optional easing, not an easing: a fade without a name is
    // handed on as none, where add_keyframe would choose Linear.
    engine::SetSegmentTransition edit{std::move(request.segment_id), request.fade_in_ms, request.fade_out_ms, *fade_in,
                                      *fade_out};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

// Value and easing are both converted before the keyframe is built. If both are bad, the error
// about the value is the one returned.
Reply add_keyframe(ToolEnv env, AddKeyframeRequest request) {
    auto tagged = read_tagged_value(request.value_json);
    if (!tagged) co_return util::Err(std::move(tagged).error());
    // Applies only when no easing was sent; an unknown name is an error and does not fall back to
    // Linear.
    engine::Easing easing = engine::Easing::Linear;
    if (request.easing) {
        auto parsed = parse_easing_name(*request.easing);
        if (!parsed) co_return util::Err(std::move(parsed).error());
        easing = *parsed;
    }
    engine::Keyframe keyframe;
    keyframe.time_ms = request.time_ms;
    keyframe.value = std::move(tagged->value);
    keyframe.easing = easing;
    // Time 1500 and parameter "speed" give "Added keyframe at 1500ms to 'speed'". The next line
    // moves parameter_id, so the text comes first.
    std::string text = "Added keyframe at " + std::to_string(request.time_ms) + "ms to '" + request.parameter_id + "'";
    engine::AddKeyframe edit{std::move(request.segment_id), std::move(request.parameter_id), std::move(keyframe)};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

// A keyframe has no id of its own in this request: segment, parameter and time together name it,
// so the caller must give the time the keyframe has on the timeline.
Reply remove_keyframe(ToolEnv env, RemoveKeyframeRequest request) {
    std::string text = "Removed keyframe at " + std::to_string(request.time_ms) + "ms";
    engine::RemoveKeyframe edit{std::move(request.segment_id), std::move(request.parameter_id), request.time_ms};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

// Names no time, unlike remove_keyframe: the edit addresses the automation of one parameter on one
// segment as a whole.
Reply clear_automation(ToolEnv env, ClearAutomationRequest request) {
    std::string text = "Cleared automation '" + request.parameter_id + "'";
    engine::ClearAutomation edit{std::move(request.segment_id), std::move(request.parameter_id)};
    auto sending = send_edit(std::move(env), std::move(edit), std::move(text));
    co_return co_await std::move(sending);
}

Reply add_marker(ToolEnv env, AddMarkerRequest request) {
    // Cue stands only for a missing kind. A kind that was sent but matches no name ends the call
    // before a marker or id is made.
    engine::MarkerKind kind = engine::MarkerKind::Cue;
    if (request.kind) {
        auto matched = match_name<engine::MarkerKind>(engine::kMarkerKindNames, *request.kind);
        if (!matched) co_return util::Err(invalid_params("Unknown marker kind: '" + *request.kind + "'"));
        kind = *matched;
    }
    engine::SequenceMarker marker;
    marker.id = util::new_uuid_v4();
    marker.time_ms = request.time_ms;
    marker.label = std::move(request.label);
    marker.color = request.color ? std::move(*request.color) : std::string(kDefaultMarkerColor);
    marker.kind = kind;
    // Reports the generated id, which remove_marker later needs; it is read here because the next
    // line moves the marker.
    std::string text = "Added marker '" + marker.id + "'";
    auto sending = send_edit(std::move(env), engine::AddMarker{std::move(marker)}, std::move(text));
    co_return co_await std::move(sending);
}

Reply remove_marker(ToolEnv env, RemoveMarkerRequest request) {
    // Composed ahead of the call below, which moves marker_id straight into the edit as one of its
    // arguments.
    std::string text = "Removed marker '" + request.marker_id + "'";
    auto sending = send_edit(std::move(env), engine::RemoveMarker{std::move(request.marker_id)}, std::move(text));
    co_return co_await std::move(sending);
}

}  // namespace glowmere::mcp::tools
