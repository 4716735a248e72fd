/*
 * Ties every JSON argument name to the record member that holds it, together with its kind, its
 * description and, for some optional fields, a mark that the schema should show null as default.
 * Each fields() keeps its table in a function-local static, built on the first call and returned
 * by reference, so the reference stays valid for later users and the entries are not rebuilt. The
 * maker chosen for an entry (text, millis, optional_flag and so on) settles the published type and
 * whether the key is required. Limits and defaults that appear only in a description are words for
 * the caller; the table does not apply them.
 */
#include "mcp/request_types.hpp"

// The field tables. Field order is the reading order, the order of the
// schema's `required` list and of the record. Descriptions are what the
// assistant reads about each argument.

namespace glowmere::mcp {

// Only effect_id is required. The fixture list carries no kDefaultNull, so its property accepts
// null but shows no `default`. The \n inside a description is part of the published text, while
// the breaks between adjacent literals are not.
const RequestFields<StartEffectRequest>& StartEffectRequest::fields() {
    using R = StartEffectRequest;
    // Initialisation of a local static is guarded by the language, so simultaneous first calls
    // still build one table.
    static const RequestFields<R> table{
        text("effect_id", &R::effect_id,
             "Effect ID (e.g. 'regenbogen', 'feuer', 'plasma', 'volltonfarbe').\nUse list_effects to see all available "
             "IDs."),
        optional_id_list("target_fixture_ids", &R::target_fixture_ids,
                         "Optional list of fixture IDs to target. Omit to apply to all fixtures."),
    };
    return table;
}

// The sole field is optional, so the schema has no `required` list and an empty argument object
// fits it.
const RequestFields<StopEffectRequest>& StopEffectRequest::fields() {
    using R = StopEffectRequest;
    static const RequestFields<R> table{
        optional_text("slot_id", &R::slot_id, "Slot ID to stop. Omit to stop all running effects."),
    };
    return table;
}

// All three fields are required texts. value_json is JSON carried inside a string: the schema
// promises only "string", so a wrong tag or a malformed inner value is not caught at this level. A
// float of 2.5 travels as the text {"Float": 2.5}, not as a bare number.
const RequestFields<SetParameterRequest>& SetParameterRequest::fields() {
    using R = SetParameterRequest;
    static const RequestFields<R> table{
        text("slot_id", &R::slot_id, "Slot ID of the running effect (returned by start_effect)."),
        text("parameter_id", &R::parameter_id,
             "Parameter ID (e.g. 'geschwindigkeit', 'farbe', 'helligkeit').\nUse get_effect_parameters to see "
             "available parameters."),
        text("value_json", &R::value_json,
             "Parameter value as tagged JSON string, e.g.:\n{\"Float\": 2.5}, {\"Integer\": 4}, {\"Boolean\": "
             "true},\n{\"Color\": {\"r\": 1.0, \"g\": 0.0, \"b\": 0.0, \"a\": 1.0}},\n{\"Enum\": \"Sinus\"}"),
    };
    return table;
}

// One required text. It names an effect, not a running slot, so no slot_id from start_effect is
// needed here.
const RequestFields<GetEffectParametersRequest>& GetEffectParametersRequest::fields() {
    using R = GetEffectParametersRequest;
    static const RequestFields<R> table{
        text("effect_id", &R::effect_id, "Effect ID to get parameter definitions for."),
    };
    return table;
}

// Only source_code is required. Neither optional field is marked with kDefaultNull, so their
// properties show no `default`, as in StartEffectRequest.
const RequestFields<StartScriptEffectRequest>& StartScriptEffectRequest::fields() {
    using R = StartScriptEffectRequest;
    static const RequestFields<R> table{
        text("source_code", &R::source_code,
             "Lua script source code. The script has access to LED pixel buffer,\ntime, and parameters. See "
             "GlowmereStudio docs for the Lua API."),
        optional_text("name", &R::name, "Optional name for the script effect."),
        optional_id_list("target_fixture_ids", &R::target_fixture_ids, "Optional list of fixture IDs to target."),
    };
    return table;
}

// Uses the same key, source_code, as StartScriptEffectRequest, so a caller can pass the same
// argument to either tool.
const RequestFields<ValidateScriptRequest>& ValidateScriptRequest::fields() {
    using R = ValidateScriptRequest;
    static const RequestFields<R> table{
        text("source_code", &R::source_code, "Lua script source code to validate (compile-check only)."),
    };
    return table;
}

// millis publishes an unsigned 64-bit integer with minimum 0 and no maximum, so the schema does
// not tie the position to the length of the sequence.
const RequestFields<SetSequencePositionRequest>& SetSequencePositionRequest::fields() {
    using R = SetSequencePositionRequest;
    static const RequestFields<R> table{
        millis("position_ms", &R::position_ms, "Position in milliseconds to seek to."),
    };
    return table;
}

// A plain flag is required: the caller states the wanted state, true or false, and there is no
// form that means "toggle" or "keep".
const RequestFields<SetSequenceLoopRequest>& SetSequenceLoopRequest::fields() {
    using R = SetSequenceLoopRequest;
    static const RequestFields<R> table{
        flag("loop_active", &R::loop_active, "Whether the sequence should auto-repeat at the end."),
    };
    return table;
}

// label and duration_ms are required. bpm may be left out or null, and its property shows null as
// default, so "no tempo" is distinct from a tempo of 0.
const RequestFields<CreateSequenceRequest>& CreateSequenceRequest::fields() {
    using R = CreateSequenceRequest;
    static const RequestFields<R> table{
        text("label", &R::label, "Display name for the new sequence."),
        millis("duration_ms", &R::duration_ms, "Total timeline duration in milliseconds."),
        optional_decimal("bpm", &R::bpm, "Optional tempo in BPM (for grid snapping).", kDefaultNull),
    };
    return table;
}

// The members are inherited, and in C++ &R::label then has the type of a pointer into the base
// class. Left to deduction, the maker would take the engine's type; naming <R> lets the pointer
// convert to one into the request type, which the table needs. No field is required, since an
// omitted one means "keep current".
const RequestFields<UpdateSequenceMetaRequest>& UpdateSequenceMetaRequest::fields() {
    using R = UpdateSequenceMetaRequest;
    // loop_crossfade_ms is described as effective only strictly between 0 and the duration: with
    // duration_ms 10000, a value of 500 counts, while 0 and 10000 do not. The schema itself states
    // only the minimum of 0.
    static const RequestFields<R> table{
        optional_text<R>("label", &R::label, "New display name. Omit to keep current.", kDefaultNull),
        optional_millis<R>("duration_ms", &R::duration_ms, "New total duration in milliseconds. Omit to keep current.",
                           kDefaultNull),
        optional_decimal<R>("bpm", &R::bpm, "New tempo in BPM. Omit to keep current.", kDefaultNull),
        optional_flag<R>("loop_active", &R::loop_active, "Enable/disable loop. Omit to keep current.", kDefaultNull),
        optional_millis<R>("loop_crossfade_ms", &R::loop_crossfade_ms,
                           "Seamless-loop crossfade duration in milliseconds (0 = off). When looping,\nthe end of the "
                           "timeline overlaps its first `loop_crossfade_ms` and fades\ninto the start. Only effective "
                           "while `0 < value < duration_ms`. Omit to\nkeep current.",
                           kDefaultNull),
    };
    return table;
}

// The members are declared in the request itself, so the makers can deduce the type without <R>.
// The colour named in the description is not a schema default: that is null, and an omitted colour
// leaves the member empty.
const RequestFields<AddTrackRequest>& AddTrackRequest::fields() {
    using R = AddTrackRequest;
    static const RequestFields<R> table{
        text("name", &R::name, "Display name for the track."),
        optional_text("color", &R::color, "Hex color for the track header (e.g. \"#6366f1\"). Default: \"#6366f1\".",
                      kDefaultNull),
        optional_id_list("target_fixture_ids", &R::target_fixture_ids,
                         "Fixture IDs this track's segments target by default. Omit for global.", kDefaultNull),
    };
    return table;
}

// A single required id. The member comes from the engine's record, hence the explicit <R>.
const RequestFields<RemoveTrackRequest>& RemoveTrackRequest::fields() {
    using R = RemoveTrackRequest;
    static const RequestFields<R> table{
        text<R>("track_id", &R::track_id, "UUID of the track to remove (also removes its segments)."),
    };
    return table;
}

// Only track_id is required, so a request may change one property and leave the others empty. The
// {} stands in for the description because kDefaultNull comes after it in the argument list;
// property_schema then writes no `description` for these fields.
const RequestFields<UpdateTrackRequest>& UpdateTrackRequest::fields() {
    using R = UpdateTrackRequest;
    static const RequestFields<R> table{
        text<R>("track_id", &R::track_id, "UUID of the track to update."),
        optional_text<R>("name", &R::name, {}, kDefaultNull),
        optional_text<R>("color", &R::color, {}, kDefaultNull),
        optional_flag<R>("mute", &R::mute, {}, kDefaultNull),
        optional_flag<R>("solo", &R::solo, {}, kDefaultNull),
        optional_flag<R>("lock", &R::lock, {}, kDefaultNull),
        optional_id_list<R>("target_fixture_ids", &R::target_fixture_ids, {}, kDefaultNull),
    };
    return table;
}

// The effect and both times are required. The schema bounds each time at 0 from below but does not
// compare the two. The range of opacity is likewise given only in words: its property is a
// nullable "double" without minimum or maximum.
const RequestFields<AddSegmentRequest>& AddSegmentRequest::fields() {
    using R = AddSegmentRequest;
    static const RequestFields<R> table{
        text("effect_id", &R::effect_id, "Built-in effect ID (e.g. 'regenbogen', 'feuer'). See list_effects."),
        millis("start_ms", &R::start_ms, "Start time on the timeline in milliseconds."),
        millis("end_ms", &R::end_ms, "End time on the timeline in milliseconds."),
        optional_text("track_id", &R::track_id, "UUID of the track to place the segment on. Omit for track index 0.",
                      kDefaultNull),
        optional_text("label", &R::label, "Display label. Defaults to the effect ID.", kDefaultNull),
        optional_text("color", &R::color, "UI color (hex). Default: \"#6366f1\".", kDefaultNull),
        optional_decimal("opacity", &R::opacity, "Base opacity 0.0..1.0. Default: 1.0.", kDefaultNull),
        optional_id_list("target_fixture_ids", &R::target_fixture_ids,
                         "Fixture IDs to target. Omit/empty for global (all pixels).", kDefaultNull),
    };
    return table;
}

// Like RemoveTrackRequest, one required id in an inherited member, so <R> is named here too.
const RequestFields<RemoveSegmentRequest>& RemoveSegmentRequest::fields() {
    using R = RemoveSegmentRequest;
    static const RequestFields<R> table{
        text<R>("segment_id", &R::segment_id, "UUID of the segment to remove."),
    };
    return table;
}

// Start and end are independent, and an omitted one keeps its value. To shift a segment at
// 1000..3000 by 500 while keeping its length, a caller sends both 1500 and 3500; sending start_ms
// 1500 alone describes a segment at 1500..3000.
const RequestFields<MoveSegmentRequest>& MoveSegmentRequest::fields() {
    using R = MoveSegmentRequest;
    static const RequestFields<R> table{
        text<R>("segment_id", &R::segment_id, "UUID of the segment to move."),
        optional_millis<R>("start_ms", &R::start_ms, "New start time in milliseconds. Omit to keep current.",
                           kDefaultNull),
        optional_millis<R>("end_ms", &R::end_ms, "New end time in milliseconds. Omit to keep current.", kDefaultNull),
        optional_text<R>("track_id", &R::track_id, "Move to another track (UUID). Omit to keep current track.",
                         kDefaultNull),
    };
    return table;
}

// Only segment_id is required. For two fields, "empty" and "absent" are different requests: an
// empty target_fixture_ids array means all pixels and loop_dauer_ms 0 turns looping off, while
// null or a missing key leaves the optional without a value. Code using the record has to test the
// optional before looking at its content.
const RequestFields<UpdateSegmentRequest>& UpdateSegmentRequest::fields() {
    using R = UpdateSegmentRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id, "UUID of the segment to update."),
        optional_text("label", &R::label, {}, kDefaultNull),
        optional_decimal("opacity", &R::opacity, "Base opacity 0.0..1.0.", kDefaultNull),
        optional_text("blend_mode", &R::blend_mode,
                      "Blend mode: \"Normal\", \"Additive\", \"Multiply\", \"Screen\", \"Overlay\",\n\"Maximum\", "
                      "\"Minimum\".",
                      kDefaultNull),
        optional_text("color", &R::color, "UI color (hex).", kDefaultNull),
        optional_id_list("target_fixture_ids", &R::target_fixture_ids,
                         "Fixture IDs to target. Empty array = global (all pixels).", kDefaultNull),
        optional_millis("loop_dauer_ms", &R::loop_dauer_ms,
                        "Loop duration in milliseconds (segment-local wrap). 0 = disable looping.", kDefaultNull),
    };
    return table;
}

// Same shape as SetParameterRequest, but addressed by segment_id where that one takes the slot_id
// of a running effect. value_json is again tagged JSON within a string.
const RequestFields<SetSegmentStaticParameterRequest>& SetSegmentStaticParameterRequest::fields() {
    using R = SetSegmentStaticParameterRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id, "UUID of the segment."),
        text("parameter_id", &R::parameter_id, "Parameter ID (e.g. 'geschwindigkeit')."),
        text("value_json", &R::value_json, "Parameter value as tagged JSON string, e.g. {\"Float\": 2.5}."),
    };
    return table;
}

// A fade of 0 is a value that was given; only null or a missing key means "keep current". The
// easing names stand in the description of fade_in_easing alone, and the schema lists no permitted
// values, so any string fits it.
const RequestFields<SetSegmentTransitionRequest>& SetSegmentTransitionRequest::fields() {
    using R = SetSegmentTransitionRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id, "UUID of the segment."),
        optional_millis("fade_in_ms", &R::fade_in_ms, "Fade-in duration in milliseconds. Omit to keep current.",
                        kDefaultNull),
        optional_millis("fade_out_ms", &R::fade_out_ms, "Fade-out duration in milliseconds. Omit to keep current.",
                        kDefaultNull),
        optional_text("fade_in_easing", &R::fade_in_easing,
                      "Easing for the fade-in: \"Linear\", \"EaseIn\", \"EaseOut\", \"EaseInOut\",\n\"EaseInCubic\", "
                      "\"EaseOutCubic\", \"EaseInOutCubic\". Omit to keep current.",
                      kDefaultNull),
        optional_text("fade_out_easing", &R::fade_out_easing, "Easing for the fade-out. Omit to keep current.",
                      kDefaultNull),
    };
    return table;
}

// time_ms counts from the start of the segment, not of the timeline: in a segment starting at
// 5000, a keyframe meant for timeline position 6200 has time_ms 1200. Everything but easing is
// required.
const RequestFields<AddKeyframeRequest>& AddKeyframeRequest::fields() {
    using R = AddKeyframeRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id, "UUID of the segment."),
        text("parameter_id", &R::parameter_id, "Parameter ID to animate (e.g. 'geschwindigkeit')."),
        millis("time_ms", &R::time_ms, "Time in milliseconds relative to the segment start."),
        text("value_json", &R::value_json, "Keyframe value as tagged JSON string, e.g. {\"Float\": 2.5}."),
        optional_text("easing", &R::easing,
                      "Easing to the next keyframe: \"Linear\", \"EaseIn\", \"EaseOut\",\n\"EaseInOut\", "
                      "\"EaseInCubic\", \"EaseOutCubic\", \"EaseInOutCubic\".\nDefault: \"Linear\".",
                      kDefaultNull),
    };
    return table;
}

// The two ids are given without a description, so their properties consist of the type alone. All
// three fields are required, since a keyframe is picked by segment, parameter and time together.
const RequestFields<RemoveKeyframeRequest>& RemoveKeyframeRequest::fields() {
    using R = RemoveKeyframeRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id),
        text("parameter_id", &R::parameter_id),
        millis("time_ms", &R::time_ms, "Time in milliseconds of the keyframe to remove."),
    };
    return table;
}

// The keys of RemoveKeyframeRequest without time_ms, so a request cannot single out one keyframe.
const RequestFields<ClearAutomationRequest>& ClearAutomationRequest::fields() {
    using R = ClearAutomationRequest;
    static const RequestFields<R> table{
        text("segment_id", &R::segment_id),
        text("parameter_id", &R::parameter_id),
    };
    return table;
}

// Here time_ms is a position on the timeline, unlike the segment-relative time of
// AddKeyframeRequest. When color or kind is omitted the member stays empty; the defaults named in
// the descriptions are not filled in by this table.
const RequestFields<AddMarkerRequest>& AddMarkerRequest::fields() {
    using R = AddMarkerRequest;
    static const RequestFields<R> table{
        millis("time_ms", &R::time_ms, "Time in milliseconds on the timeline."),
        text("label", &R::label, "Marker label."),
        optional_text("color", &R::color, "Hex color. Default: \"#f59e0b\".", kDefaultNull),
        optional_text("kind", &R::kind,
                      "Marker kind: \"Cue\", \"Section\", \"LoopStart\", \"LoopEnd\". Default: \"Cue\".", kDefaultNull),
    };
    return table;
}

// One required id, held in the request's own member, so the maker needs no <R>.
const RequestFields<RemoveMarkerRequest>& RemoveMarkerRequest::fields() {
    using R = RemoveMarkerRequest;
    static const RequestFields<R> table{
        text("marker_id", &R::marker_id, "UUID of the marker to remove."),
    };
    return table;
}

// All three fields are required. port is published with the range 0 to 65535, so 6454 fits and
// 70000 does not. ip is a plain text whose form the schema does not describe.
const RequestFields<AddDeviceRequest>& AddDeviceRequest::fields() {
    using R = AddDeviceRequest;
    static const RequestFields<R> table{
        text("name", &R::name, "Display name for the device."),
        text("ip", &R::ip, "IP address of the target device (e.g. '192.168.178.164')."),
        u16_number("port", &R::port, "UDP port (default 6454 for Art-Net)."),
    };
    return table;
}

// One required id. Fixtures are added under the same kind of id, the device_id of
// AddFixtureRequest.
const RequestFields<RemoveDeviceRequest>& RemoveDeviceRequest::fields() {
    using R = RemoveDeviceRequest;
    static const RequestFields<R> table{
        text("device_id", &R::device_id, "UUID of the device to remove."),
    };
    return table;
}

// The two DMX numbers count differently: universe starts at 0 and start_address at 1, though both
// are published with minimum 0 and maximum 65535. led_count and pixel_offset have no maximum. The
// matrix fields are optional so that "not given" stays apart from false: an omitted
// matrix_serpentin is described as true, which a plain flag starting at false could not convey.
const RequestFields<AddFixtureRequest>& AddFixtureRequest::fields() {
    using R = AddFixtureRequest;
    static const RequestFields<R> table{
        text("device_id", &R::device_id, "UUID of the device to add the fixture to."),
        u16_number("universe", &R::universe, "Art-Net universe number (0-based)."),
        text("name", &R::name, "Display name for the fixture."),
        text("led_type", &R::led_type, "LED type: \"RGB\", \"RGBW\", \"RGBCCT\", or \"CCT\"."),
        u16_number("start_address", &R::start_address, "DMX start address (1-based)."),
        count("led_count", &R::led_count, "Number of LEDs in this fixture."),
        count("pixel_offset", &R::pixel_offset, "Pixel offset in the global effect output buffer."),
        optional_count("matrix_breite", &R::matrix_breite, "Matrix width in pixels. 0 or omitted = 1D strip.",
                       kDefaultNull),
        optional_flag("matrix_serpentin", &R::matrix_serpentin,
                      "Serpentine wiring (alternating row direction). Default: true.", kDefaultNull),
        optional_flag("matrix_vertikal", &R::matrix_vertikal,
                      "Vertical wiring (columns instead of rows). Default: false.", kDefaultNull),
        optional_text("matrix_start", &R::matrix_start,
                      "Start corner: \"ObenLinks\", \"ObenRechts\", \"UntenLinks\", \"UntenRechts\".", kDefaultNull),
    };
    return table;
}

}  // namespace glowmere::mcp
