/*
 * Pairs each tool name with its description, input schema and handler, and serves lookups and the
 * tools/list text from that one table. Two handler templates bring the bodies' differing
 * signatures to the single CallHandler shape, and the two overloads of tool pick the fitting one
 * for an entry. build_routes runs once, behind the static in tool_routes; find_tool and
 * tools_list_json both read that table, so a tool added to it can be found and is listed at the
 * same time. A route's handler reads the arguments if the tool has any, then awaits the body.
 */
#include "mcp/tool_catalogue.hpp"

#include <algorithm>

#include "json/writer.hpp"
#include "mcp/tool_bodies.hpp"

namespace glowmere::mcp {
namespace {

// Body is a template argument, not a runtime value, so each tool gets a function of its own whose
// address fits CallHandler without any captured state.
template <class Req, tools::Reply (*Body)(ToolEnv, Req)>
boost::asio::awaitable<ToolOutcome> call_with_request(ToolEnv env, const json::Value* arguments) {
    auto request = read_request<Req>(arguments);
    // Returning here means the body's coroutine is never created, so nothing the tool does can
    // have happened.
    if (!request) co_return deserialize_error_result(request.error());
    // The environment and the request are moved into the body's coroutine and must not be used
    // here afterwards. This call only creates the suspended coroutine; its code runs at the
    // co_await below, which takes the awaitable as an rvalue because it can be awaited just once.
    auto running = Body(std::move(env), std::move(*request));
    co_return co_await std::move(running);
}

// The unnamed parameter keeps the signature equal to CallHandler. It is never read, so
// play_sequence does the same for null, an empty object or unknown keys.
template <tools::Reply (*Body)(ToolEnv)>
boost::asio::awaitable<ToolOutcome> call_without_arguments(ToolEnv env, const json::Value*) {
    auto running = Body(std::move(env));
    co_return co_await std::move(running);
}

// Chosen for entries that name a request type first, as in tool<StopEffectRequest, stop_effect>.
// Req must match the body's second parameter, or the entry does not compile.
template <class Req, tools::Reply (*Body)(ToolEnv, Req)>
ToolRoute tool(std::string_view name, std::string_view description) {
    // Name and description are kept as views, so they must refer to text that outlives the routes,
    // as the string literals below do. The schema comes from the same Req the handler reads, which
    // ties what is advertised and what is parsed to one type.
    return {name, description, input_schema<Req>(), &call_with_request<Req, Body>};
}

// Chosen when the first template argument is a function, as in tool<get_sequence>. A body that
// takes a request does not fit, so a forgotten request type is a compile error.
template <tools::Reply (*Body)(ToolEnv)>
ToolRoute tool(std::string_view name, std::string_view description) {
    return {name, description, empty_input_schema(), &call_without_arguments<Body>};
}

std::vector<ToolRoute> build_routes() {
    using namespace tools;
    // The compiler checks a body against its request type but not against the name string beside
    // it: play_sequence and pause_sequence share one signature, so swapping them would still
    // compile. Names must be unique, since find_tool stops at the first match.
    return {
        // Effects
        tool<list_effects>(
            "list_effects",
            "List all available LED effects with their IDs and descriptions. Effect IDs are in German (e.g. "
            "'regenbogen' = rainbow, 'feuer' = fire, 'volltonfarbe' = solid color, 'plasma' = plasma, 'welle' = "
            "wave)."),
        tool<StartEffectRequest, start_effect>(
            "start_effect",
            "Start a built-in LED effect. Returns a slot_id that you need to control or stop the effect later. Use "
            "list_effects to see available effect IDs."),
        tool<StopEffectRequest, stop_effect>(
            "stop_effect",
            "Stop a running effect by slot_id. If no slot_id is given, stops ALL running effects and turns LEDs off."),
        tool<SetParameterRequest, set_parameter>(
            "set_parameter",
            "Set a parameter on a running effect. Use get_effect_parameters to see what parameters are available. "
            "Values use tagged JSON format: {\"Float\": 2.5}, {\"Integer\": 4}, {\"Boolean\": true}, {\"Color\": "
            "{\"r\": 1.0, \"g\": 0.0, \"b\": 0.0, \"a\": 1.0}}, {\"Enum\": \"Sinus\"}"),
        tool<GetEffectParametersRequest, get_effect_parameters>(
            "get_effect_parameters",
            "Get the parameter definitions for an effect. Shows all available knobs (name, type, min/max, default) "
            "that can be adjusted with set_parameter."),
        // Lua scripts
        tool<StartScriptEffectRequest, run_lua_script>(
            "run_lua_script",
            "Run a custom Lua script as an LED effect. The script must define a render() function. Returns a "
            "slot_id for control."),
        tool<ValidateScriptRequest, validate_lua_script>(
            "validate_lua_script",
            "Validate a Lua script without executing it. Returns success if the script compiles and defines "
            "render(), or an error with details."),
        tool<get_script_guide>(
            "get_script_guide",
            "Get the complete guide for writing Lua LED effect scripts. IMPORTANT: Always call this tool before "
            "writing or generating a script effect. Includes language syntax, available variables and functions, "
            "parameter system, 2D matrix support, persistent state, and complete examples."),
        // Playback
        tool<play_sequence>("play_sequence", "Play the currently loaded sequence timeline."),
        tool<pause_sequence>("pause_sequence", "Pause the sequence playback."),
        tool<stop_sequence>("stop_sequence", "Stop the sequence and reset to the beginning."),
        tool<SetSequencePositionRequest, set_sequence_position>(
            "set_sequence_position", "Seek to a specific position in the sequence timeline."),
        tool<get_sequence>(
            "get_sequence",
            "Get the full active sequence (tracks, segments, keyframes, markers) as JSON. Returns a message if no "
            "sequence is loaded."),
        tool<get_playback_state>(
            "get_playback_state",
            "Get the current playback state: position, duration, state (Stopped/Running/Paused), active segment "
            "IDs and loop status."),
        tool<SetSequenceLoopRequest, set_sequence_loop>(
            "set_sequence_loop", "Enable or disable looping (auto-repeat at the end of the timeline)."),
        // Timeline
        tool<CreateSequenceRequest, create_sequence>(
            "create_sequence",
            "Create a new, empty sequence (replaces any currently loaded sequence) with one default track. Returns "
            "the new sequence ID."),
        tool<UpdateSequenceMetaRequest, update_sequence_meta>(
            "update_sequence_meta",
            "Update sequence metadata (label, duration, bpm, loop). Only provided fields change."),
        tool<AddTrackRequest, add_track>("add_track", "Add a new track to the active sequence. Returns the track ID."),
        tool<RemoveTrackRequest, remove_track>("remove_track", "Remove a track (and all its segments) by ID."),
        tool<UpdateTrackRequest, update_track>(
            "update_track",
            "Update track properties (name, color, mute, solo, lock, target fixtures). Only provided fields change."),
        tool<AddSegmentRequest, add_segment>(
            "add_segment",
            "Add an effect segment to the timeline. Provide a built-in effect_id (see list_effects), start_ms, "
            "end_ms and optionally a track_id. Returns the new segment ID."),
        tool<RemoveSegmentRequest, remove_segment>("remove_segment", "Remove a segment by ID."),
        tool<MoveSegmentRequest, move_segment>(
            "move_segment",
            "Move/resize a segment: change start_ms, end_ms and/or move it to another track. Only provided fields "
            "change."),
        tool<UpdateSegmentRequest, update_segment>(
            "update_segment",
            "Update segment properties: label, opacity, blend_mode, color, target fixtures, loop duration. Only "
            "provided fields change."),
        tool<SetSegmentStaticParameterRequest, set_segment_static_parameter>(
            "set_segment_static_parameter",
            "Set a static (persistent) parameter override on a segment. Value is tagged JSON, e.g. {\"Float\": "
            "2.5}."),
        tool<SetSegmentTransitionRequest, set_segment_transition>(
            "set_segment_transition",
            "Set a segment's fade-in / fade-out transition (durations in ms and easing). Use overlapping segments + "
            "matching fades for crossfades. Only provided fields change."),
        tool<AddKeyframeRequest, add_keyframe>(
            "add_keyframe",
            "Add a keyframe to a segment's parameter automation (creates the automation if missing). Value is "
            "tagged JSON, e.g. {\"Float\": 2.5}."),
        tool<RemoveKeyframeRequest, remove_keyframe>(
            "remove_keyframe", "Remove a keyframe at a given time (ms) from a parameter automation."),
        tool<ClearAutomationRequest, clear_automation>("clear_automation",
                                                       "Remove the entire automation for a parameter on a segment."),
        tool<AddMarkerRequest, add_marker>(
            "add_marker",
            "Add a timeline marker (cue point / section). kind is one of Cue, Section, LoopStart, LoopEnd. Returns "
            "the marker ID."),
        tool<RemoveMarkerRequest, remove_marker>("remove_marker", "Remove a timeline marker by ID."),
        // Devices
        tool<list_devices>(
            "list_devices",
            "List all configured output devices and their LED fixtures. Shows device names, protocols, connection "
            "info, and fixture details."),
        tool<AddDeviceRequest, add_device>(
            "add_device",
            "Add a new Art-Net network device. After adding a device, use add_fixture to add LED fixtures to it, "
            "then apply_device_config to activate."),
        tool<RemoveDeviceRequest, remove_device>("remove_device", "Remove a device by its UUID."),
        tool<AddFixtureRequest, add_fixture>(
            "add_fixture",
            "Add an LED fixture to a device. After adding fixtures, call apply_device_config to activate the "
            "routing."),
        tool<apply_device_config>(
            "apply_device_config",
            "Apply the current device configuration to the render engine. MUST be called after adding/modifying "
            "devices and fixtures to activate output routing. Without this, no LED data will be sent to devices."),
    };
}

}  // namespace

const std::vector<ToolRoute>& tool_routes() {
    // Initialising a function-local static is thread-safe, so several first callers still get one
    // build. The vector is const and never resized, which keeps pointers to its elements valid
    // while the static lives; find_tool and tools_list_json rely on that.
    static const std::vector<ToolRoute> routes = build_routes();
    return routes;
}

const ToolRoute* find_tool(std::string_view name) {
    // A linear scan with an exact, case-sensitive comparison: "stop_effect" yields its route,
    // while "Stop_Effect" or an empty name passes every entry and ends in nullptr. The result
    // points into the static table and is not the caller's to free.
    for (const ToolRoute& route : tool_routes())
        if (route.name == name) return &route;
    return nullptr;
}

const std::string& tools_list_json() {
    // The lambda runs once, on first use. The text can be kept for good because the routes do not
    // change after they are built.
    static const std::string text = [] {
        // Pointers are sorted, not the routes themselves, so the table keeps its registration
        // order: list_effects stays first there, while the JSON array starts with add_device.
        std::vector<const ToolRoute*> sorted;
        for (const ToolRoute& route : tool_routes()) sorted.push_back(&route);
        // Names are compared character by character, so set_segment_transition comes before
        // set_sequence_loop, as 'g' is below 'q'.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ToolRoute* a, const ToolRoute* b) { return a->name < b->name; });
        std::string out;
        json::Writer w(out, json::Layout::Compact);
        w.begin_array();
        for (const ToolRoute* route : sorted) {
            w.begin_object();
            w.member("name", route->name);
            w.member("description", route->description);
            // The schema is dereferenced unchecked, so each entry must carry one, even a tool
            // without arguments; empty_input_schema fills that place.
            w.member("inputSchema", *route->input_schema);
            w.end_object();
        }
        w.end_array();
        return out;
    }();
    return text;
}

}  // namespace glowmere::mcp
