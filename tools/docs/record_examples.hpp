/*
 * Supplies the JSON texts that the record reference prints as examples and hands to the matching
 * entry's reader. The constants are views of string literals, so they stay valid for the whole
 * run, and an entry copies its text into a string of its own. The shared effect is a macro because
 * only adjacent literals join into one at compile time; it is undefined at the end so that
 * including files do not see it. Larger examples repeat smaller ones by hand, so a renamed key has
 * to be changed in the nested copies too.
 */
#pragma once

// One small document per entry of the record reference, written by hand
// from the reference's tables; a test reads each with the program's reader.

#include <string_view>

namespace glowmere::docs::examples {

// A built-in solid colour, shared by the examples that hold an effect.
#define GLOWMERE_EXAMPLE_EFFECT                                                                                        \
    R"({"hfx_version": "1.0.0", "id": "volltonfarbe",)"                                                                \
    R"( "metadata": {"name": "Volltonfarbe", "author": {"name": "Glowmere"}, "description": "One colour",)"            \
    R"( "version": "1.0.0", "tags": [], "created_at": "2025-01-01T00:00:00Z", "updated_at": "2025-01-01T00:00:00Z"},)" \
    R"( "parameter": [], "computation": {"model": "BuiltIn", "effect_id": "volltonfarbe"},)"                           \
    R"( "capabilities": {"category": "Static", "animated": false, "audio_reactive": false, "composite": false,)"       \
    R"( "dimensions": ["Strip1D"]}})"

// The one track has index 0, the number a segment's `track` refers to.
inline constexpr std::string_view kSequence =
    R"({"id": "show-1", "label": "Show", "duration_ms": 10000, "segments": [], "loop_active": false,)"
    R"( "tracks": [{"id": "track-1", "index": 0, "name": "Main", "color": "#4080ff"}]})";
// The raw string closes before the macro and a new one opens after it, since a macro name inside a
// raw string would stay plain text. The comma that follows the effect therefore starts the next
// piece. The segment ends at 5000 ms, after its start at 0, so it has a span in which it is
// active.
inline constexpr std::string_view kSegment =
    R"({"id": "seg-1", "label": "Red", "effect_definition": )" GLOWMERE_EXAMPLE_EFFECT
    R"(, "start_ms": 0, "end_ms": 5000, "track": 0, "blend_mode": "Normal", "opacity": 1.0,)"
    R"( "transition": {"fade_in_ms": 0, "fade_out_ms": 0, "fade_in_easing": "Linear", "fade_out_easing": "Linear"},)"
    R"( "parameter": {"farbe": {"Color": {"r": 1.0, "g": 0.0, "b": 0.0, "a": 1.0}}}, "automations": [],)"
    R"( "color": "#ff0000"})";
inline constexpr std::string_view kTransition =
    R"({"fade_in_ms": 500, "fade_out_ms": 250, "fade_in_easing": "EaseIn", "fade_out_easing": "EaseOut"})";
inline constexpr std::string_view kTrack = R"({"id": "track-1", "index": 0, "name": "Main", "color": "#4080ff"})";
inline constexpr std::string_view kMarker =
    R"({"id": "marker-1", "time_ms": 2000, "label": "Drop", "color": "#ffcc00", "kind": "Cue"})";
inline constexpr std::string_view kSoundtrack = R"({"path": "/home/me/show.wav", "name": "show.wav"})";
// Keyframe values carry their kind as the outer key, here `Float`, as kStoredValue does.
inline constexpr std::string_view kAutomation =
    R"({"parameter_id": "speed", "keyframes": [{"time_ms": 0, "value": {"Float": 0.5}, "easing": "Linear"}]})";
inline constexpr std::string_view kKeyframe = R"({"time_ms": 1000, "value": {"Float": 1.0}, "easing": "EaseInOut"})";

// Goes through parse_parameter_value, the reader for `valueJson`, while kStoredValue below goes
// through visit_parameter_value; a change to one reader does not cover the other.
inline constexpr std::string_view kTaggedValue = R"({"Color": {"r": 1.0, "g": 0.5, "b": 0.0, "a": 1.0}})";
inline constexpr std::string_view kStoredValue = R"({"Float": 3.0})";
inline constexpr std::string_view kLinRgba = R"({"r": 1.0, "g": 0.5, "b": 0.0, "a": 1.0})";
// The colour is an object with r, g, b and a here, whereas kColorStopDef gives it as an array of
// four numbers.
inline constexpr std::string_view kColorStop =
    R"({"position": 0.0, "color": {"r": 1.0, "g": 0.0, "b": 0.0, "a": 1.0}})";

// The macro on its own; an edit to it also changes kSegment and kSlotSnapshot.
inline constexpr std::string_view kEffectDefinition = GLOWMERE_EXAMPLE_EFFECT;
inline constexpr std::string_view kMetadata =
    R"({"name": "Volltonfarbe", "author": {"name": "Glowmere"}, "description": "One colour", "version": "1.0.0",)"
    R"( "tags": ["static"], "created_at": "2025-01-01T00:00:00Z", "updated_at": "2025-01-01T00:00:00Z"})";
inline constexpr std::string_view kAuthor = R"({"name": "Glowmere", "url": "https://example.org"})";
// `model` picks the kind and with it the other key: Lua brings `source_code`, the shared effect's
// BuiltIn brings `effect_id`.
inline constexpr std::string_view kComputation = R"({"model": "Lua", "source_code": "function render(ctx) end"})";
inline constexpr std::string_view kCapabilities =
    R"({"category": "Animated", "animated": true, "audio_reactive": false, "composite": false, "min_leds": 8,)"
    R"( "dimensions": ["Strip1D", "Matrix2D"]})";
// `param_type` nests a whole parameter type: `type` names the kind, and `config` holds that kind's
// own record, here the one kFloatConfig shows.
inline constexpr std::string_view kParameterDefinition =
    R"({"id": "speed", "name": "Speed", "param_type": {"type": "Float", "config": {"default": 1.0, "min": 0.0,)"
    R"( "max": 10.0, "step": 0.1}}, "automatable": true})";
inline constexpr std::string_view kParameterType =
    R"({"type": "Integer", "config": {"default": 8, "min": 1, "max": 64, "step": 1}})";
inline constexpr std::string_view kIntegerConfig = R"({"default": 8, "min": 1, "max": 64, "step": 1, "unit": "px"})";
inline constexpr std::string_view kFloatConfig =
    R"({"default": 1.0, "min": 0.0, "max": 10.0, "step": 0.1, "unit": "Hz"})";
inline constexpr std::string_view kBooleanConfig = R"({"default": true})";
inline constexpr std::string_view kColorConfig = R"({"default": [1.0, 0.0, 0.0, 1.0]})";
inline constexpr std::string_view kColorPaletteConfig =
    R"({"default": [{"position": 0.0, "color": [1.0, 0.0, 0.0, 1.0]}, {"position": 1.0, "color": [0.0, 0.0, 1.0, 1.0]}]})";
inline constexpr std::string_view kColorStopDef = R"({"position": 0.5, "color": [0.0, 1.0, 0.0, 1.0]})";
// The default names an option by its `value`, "wave", not by its label "Wave".
inline constexpr std::string_view kEnumConfig =
    R"({"default": "wave", "options": [{"value": "wave", "label": "Wave"}, {"value": "pulse", "label": "Pulse"}]})";
inline constexpr std::string_view kEnumOption = R"({"value": "wave", "label": "Wave"})";
inline constexpr std::string_view kPoint2DConfig = R"({"default": [0.5, 0.5]})";
inline constexpr std::string_view kCurveConfig = R"({"default": [[0.0, 0.0], [1.0, 1.0]]})";

// 30 RGB LEDs take 3 channels each, 90 in all, so from address 1 they end at channel 90, well
// within a universe of 512.
inline constexpr std::string_view kFixture =
    R"({"id": "fx-1", "name": "Strip", "led_type": "RGB", "start_address": 1, "universe": 1, "led_count": 30})";
// 5568 is the standard sACN port; kConnection below shows 6454, the one Art-Net uses.
inline constexpr std::string_view kDevice =
    R"({"id": "dev-1", "name": "Stage left", "protocol": "Sacn", "connection": {"ip": "127.0.0.1", "port": 5568},)"
    R"( "fixtures": [{"id": "fx-1", "name": "Strip", "led_type": "RGB", "start_address": 1, "universe": 1,)"
    R"( "led_count": 30}], "status": "Disconnected"})";
inline constexpr std::string_view kConnection = R"({"ip": "127.0.0.1", "port": 6454})";
// The inner quotes belong to the document: the status is a bare JSON string, and without them the
// text would not parse.
inline constexpr std::string_view kDeviceStatus = R"("Disconnected")";
inline constexpr std::string_view kFixtureGroup = R"({"id": "group-1", "name": "Front", "fixture_ids": ["fx-1"]})";
// 170 RGB pixels fill 510 of a universe's 512 channels; a 171st would need 513.
inline constexpr std::string_view kControllerPort =
    R"({"name": "Port 1", "pixel_count": 170, "start_address": 1, "start_universe": 1, "led_type": "RGB"})";
// `controller_port_anzahl` is 4 beside a list of one port, so it is not the length of `ports`.
inline constexpr std::string_view kExportKonfiguration =
    R"({"ports": [{"name": "Port 1", "pixel_count": 170, "start_address": 1, "start_universe": 1,)"
    R"( "led_type": "RGB"}], "controller_port_anzahl": 4})";

// Positions are keyed by fixture id, so "fx-1" is the fixture from kFixture.
inline constexpr std::string_view kLedLayout =
    R"({"fixture_positionen": {"fx-1": {"x": 0.1, "y": 0.5}}, "vorschau_sichtbar": true})";
inline constexpr std::string_view kFixturePosition = R"({"x": 0.25, "y": 0.75})";
inline constexpr std::string_view kCanvas =
    R"({"breite": 64, "hoehe": 32, "platzierungen": {"fx-1": {"x": 0, "y": 4}}})";
inline constexpr std::string_view kCanvasPlacement = R"({"x": 10, "y": 4, "rotation": 90})";
inline constexpr std::string_view kControlConfig =
    R"({"rest": {"enabled": true, "port": 8080}, "osc": {"enabled": false, "port": 9000}})";
// Leaves out `password_hash`, which in an update means that the stored token is kept.
inline constexpr std::string_view kRestConfig = R"({"enabled": true, "port": 8080, "bind": "127.0.0.1"})";
inline constexpr std::string_view kOscConfig = R"({"enabled": true, "port": 9000})";

// `slots_json` is a string that contains JSON, so its brackets stand in quotes; a plain array
// would be another type.
inline constexpr std::string_view kPreset =
    R"({"id": "preset-1", "name": "Warm", "description": "", "slots_json": "[]", "color": "#ff8800",)"
    R"( "created_at": "2025-01-01T00:00:00Z", "updated_at": "2025-01-01T00:00:00Z"})";
inline constexpr std::string_view kPresetCollection =
    R"({"version": 2, "voreinstellungen": [{"id": "preset-1", "name": "Warm", "description": "",)"
    R"( "slots_json": "[]", "color": "#ff8800", "created_at": "2025-01-01T00:00:00Z",)"
    R"( "updated_at": "2025-01-01T00:00:00Z"}]})";
// `target_fixture_ids` is an explicit null, which a reader takes only where the key's type allows
// null.
inline constexpr std::string_view kSlotSnapshot =
    R"({"effect_definition": )" GLOWMERE_EXAMPLE_EFFECT
    R"(, "parameter": {"farbe": {"Color": {"r": 0.0, "g": 0.0, "b": 1.0, "a": 1.0}}}, "target_fixture_ids": null})";
// The cue number is a string, and `slots` is a real array here, unlike the preset's `slots_json`.
inline constexpr std::string_view kCue =
    R"({"number": "1", "label": "Blackout", "action": {"kind": "look", "slots": []}})";
// `kind` decides the payload: "show" carries a `sequence`, "look" in kCue carries `slots`. This
// sequence has no `tracks`, unlike kSequence.
inline constexpr std::string_view kCueAction =
    R"({"kind": "show", "sequence": {"id": "show-1", "label": "Show", "duration_ms": 10000, "segments": [],)"
    R"( "loop_active": false}})";

inline constexpr std::string_view kProjectMetadata =
    R"({"name": "Show", "created_at": "2025-01-01T00:00:00Z", "saved_at": "2025-01-01T00:00:00Z",)"
    R"( "studio_version": "0.1.0"})";
// Holds no sequences, so there is no `active_sequence_id` either.
inline constexpr std::string_view kProjectFile =
    R"({"format_version": 1, "metadata": {"name": "Show", "created_at": "2025-01-01T00:00:00Z",)"
    R"( "saved_at": "2025-01-01T00:00:00Z", "studio_version": "0.1.0"}, "target_fps": 40})";
inline constexpr std::string_view kEffectConfiguration =
    R"({"active_effect_id": "volltonfarbe", "parameter": {}, "target_fixture_ids": null})";
inline constexpr std::string_view kUiState = R"({"zoom_level": 0.1, "scroll_offset": 0.0})";
inline constexpr std::string_view kAudioSettings = R"({"device": null, "gain": 1.5, "agc": true})";
// Its reader accepts whatever parses, so only malformed JSON could make this example fail.
inline constexpr std::string_view kRecentProjects = R"(["/home/me/show.glowmere"])";

#undef GLOWMERE_EXAMPLE_EFFECT

}  // namespace glowmere::docs::examples
