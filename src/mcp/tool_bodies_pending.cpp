/*
 * Answers a call of each of the 36 tools with the outcome tool_not_built makes for its name,
 * touching neither the services nor the request. The catalogue takes the address of each function,
 * so the signatures must stay as declared: environment first, then the request if there is one,
 * both by value. The co_return makes each body a coroutine, so its answer is made when the
 * returned awaitable is awaited, not at the call. A body that gets a definition in another source
 * file has to leave this one in the same step, since two definitions of one function do not link.
 */
#include "mcp/tool_bodies.hpp"

// Bodies not built yet: each answers that it is not available.

namespace glowmere::mcp::tools {

// Effects
Reply list_effects(ToolEnv env) { co_return tool_not_built("list_effects"); }
// The request arrives already read and is not looked at. Arguments that cannot be read never get
// this far: call_with_request answers them with -32602 first, so the not-built answer goes out
// only for arguments that could be read.
Reply start_effect(ToolEnv env, StartEffectRequest request) { co_return tool_not_built("start_effect"); }
Reply stop_effect(ToolEnv env, StopEffectRequest request) { co_return tool_not_built("stop_effect"); }
Reply set_parameter(ToolEnv env, SetParameterRequest request) { co_return tool_not_built("set_parameter"); }
Reply get_effect_parameters(ToolEnv env, GetEffectParametersRequest request) { co_return tool_not_built("get_effect_parameters"); }

// Lua scripts
Reply run_lua_script(ToolEnv env, StartScriptEffectRequest request) { co_return tool_not_built("run_lua_script"); }
Reply validate_lua_script(ToolEnv env, ValidateScriptRequest request) { co_return tool_not_built("validate_lua_script"); }
// Takes no request, so the catalogue wraps it with call_without_arguments, and arguments sent
// along are ignored, not refused.
Reply get_script_guide(ToolEnv env) { co_return tool_not_built("get_script_guide"); }

// Playback
Reply play_sequence(ToolEnv env) { co_return tool_not_built("play_sequence"); }
Reply pause_sequence(ToolEnv env) { co_return tool_not_built("pause_sequence"); }
Reply stop_sequence(ToolEnv env) { co_return tool_not_built("stop_sequence"); }
Reply set_sequence_position(ToolEnv env, SetSequencePositionRequest request) { co_return tool_not_built("set_sequence_position"); }
Reply get_sequence(ToolEnv env) { co_return tool_not_built("get_sequence"); }
Reply get_playback_state(ToolEnv env) { co_return tool_not_built("get_playback_state"); }
Reply set_sequence_loop(ToolEnv env, SetSequenceLoopRequest request) { co_return tool_not_built("set_sequence_loop"); }

// Timeline
Reply create_sequence(ToolEnv env, CreateSequenceRequest request) { co_return tool_not_built("create_sequence"); }
Reply update_sequence_meta(ToolEnv env, UpdateSequenceMetaRequest request) { co_return tool_not_built("update_sequence_meta"); }
Reply add_track(ToolEnv env, AddTrackRequest request) { co_return tool_not_built("add_track"); }
Reply remove_track(ToolEnv env, RemoveTrackRequest request) { co_return tool_not_built("remove_track"); }
Reply update_track(ToolEnv env, UpdateTrackRequest request) { co_return tool_not_built("update_track"); }
Reply add_segment(ToolEnv env, AddSegmentRequest request) { co_return tool_not_built("add_segment"); }
Reply remove_segment(ToolEnv env, RemoveSegmentRequest request) { co_return tool_not_built("remove_segment"); }
Reply move_segment(ToolEnv env, MoveSegmentRequest request) { co_return tool_not_built("move_segment"); }
Reply update_segment(ToolEnv env, UpdateSegmentRequest request) { co_return tool_not_built("update_segment"); }
// The string repeats the tool's name as the catalogue spells it; nothing ties the two together at
// compile time, so renaming a tool means changing both.
Reply set_segment_static_parameter(ToolEnv env, SetSegmentStaticParameterRequest request) { co_return tool_not_built("set_segment_static_parameter"); }
Reply set_segment_transition(ToolEnv env, SetSegmentTransitionRequest request) { co_return tool_not_built("set_segment_transition"); }
Reply add_keyframe(ToolEnv env, AddKeyframeRequest request) { co_return tool_not_built("add_keyframe"); }
Reply remove_keyframe(ToolEnv env, RemoveKeyframeRequest request) { co_return tool_not_built("remove_keyframe"); }
Reply clear_automation(ToolEnv env, ClearAutomationRequest request) { co_return tool_not_built("clear_automation"); }
Reply add_marker(ToolEnv env, AddMarkerRequest request) { co_return tool_not_built("add_marker"); }
Reply remove_marker(ToolEnv env, RemoveMarkerRequest request) { co_return tool_not_built("remove_marker"); }

// Devices
Reply list_devices(ToolEnv env) { co_return tool_not_built("list_devices"); }
Reply add_device(ToolEnv env, AddDeviceRequest request) { co_return tool_not_built("add_device"); }
Reply remove_device(ToolEnv env, RemoveDeviceRequest request) { co_return tool_not_built("remove_device"); }
Reply add_fixture(ToolEnv env, AddFixtureRequest request) { co_return tool_not_built("add_fixture"); }
// Has the environment alone; giving it a request would also mean naming the request type in its
// catalogue entry.
Reply apply_device_config(ToolEnv env) { co_return tool_not_built("apply_device_config"); }

}  // namespace glowmere::mcp::tools
