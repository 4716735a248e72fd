#pragma once

// The bodies of the 36 tools, one plain coroutine each, in catalogue order.
// A body gets the environment and, for the tools with arguments, the request
// already read; it returns the reply text or a ToolError (tool_frame.hpp).
// The catalogue (tool_catalogue.cpp) pairs each with its name, description
// and request type. Each family's bodies live in a file of their own:
// effect_tools.cpp, script_tools.cpp, playback_tools.cpp, timeline_tools.cpp
// and device_tools.cpp.

#include <boost/asio/awaitable.hpp>

#include "mcp/request_types.hpp"
#include "mcp/tool_frame.hpp"

namespace glowmere::mcp::tools {

using Reply = boost::asio::awaitable<ToolOutcome>;

// Effects
Reply list_effects(ToolEnv env);
Reply start_effect(ToolEnv env, StartEffectRequest request);
Reply stop_effect(ToolEnv env, StopEffectRequest request);
Reply set_parameter(ToolEnv env, SetParameterRequest request);
Reply get_effect_parameters(ToolEnv env, GetEffectParametersRequest request);

// Lua scripts
Reply run_lua_script(ToolEnv env, StartScriptEffectRequest request);
Reply validate_lua_script(ToolEnv env, ValidateScriptRequest request);
Reply get_script_guide(ToolEnv env);

// Playback
Reply play_sequence(ToolEnv env);
Reply pause_sequence(ToolEnv env);
Reply stop_sequence(ToolEnv env);
Reply set_sequence_position(ToolEnv env, SetSequencePositionRequest request);
Reply get_sequence(ToolEnv env);
Reply get_playback_state(ToolEnv env);
Reply set_sequence_loop(ToolEnv env, SetSequenceLoopRequest request);

// Timeline
Reply create_sequence(ToolEnv env, CreateSequenceRequest request);
Reply update_sequence_meta(ToolEnv env, UpdateSequenceMetaRequest request);
Reply add_track(ToolEnv env, AddTrackRequest request);
Reply remove_track(ToolEnv env, RemoveTrackRequest request);
Reply update_track(ToolEnv env, UpdateTrackRequest request);
Reply add_segment(ToolEnv env, AddSegmentRequest request);
Reply remove_segment(ToolEnv env, RemoveSegmentRequest request);
Reply move_segment(ToolEnv env, MoveSegmentRequest request);
Reply update_segment(ToolEnv env, UpdateSegmentRequest request);
Reply set_segment_static_parameter(ToolEnv env, SetSegmentStaticParameterRequest request);
Reply set_segment_transition(ToolEnv env, SetSegmentTransitionRequest request);
Reply add_keyframe(ToolEnv env, AddKeyframeRequest request);
Reply remove_keyframe(ToolEnv env, RemoveKeyframeRequest request);
Reply clear_automation(ToolEnv env, ClearAutomationRequest request);
Reply add_marker(ToolEnv env, AddMarkerRequest request);
Reply remove_marker(ToolEnv env, RemoveMarkerRequest request);

// Devices
Reply list_devices(ToolEnv env);
Reply add_device(ToolEnv env, AddDeviceRequest request);
Reply remove_device(ToolEnv env, RemoveDeviceRequest request);
Reply add_fixture(ToolEnv env, AddFixtureRequest request);
Reply apply_device_config(ToolEnv env);

}  // namespace glowmere::mcp::tools
