#pragma once

// Every command group registers its bodies with one function of its own, in
// its own file; register_all_commands calls them all.

#include "commands/dispatcher.hpp"

namespace glowmere::commands {

void register_greet_command(Dispatcher& d);            // greet
void register_handover_commands(Dispatcher& d);        // take_pending_open_file, take_pending_deep_link
void register_log_commands(Dispatcher& d);             // log_frontend_error, read/clear/reveal_log_file
void register_project_commands(Dispatcher& d);         // project files, devices, autosave, recent projects
void register_device_commands(Dispatcher& d);          // the device list and sACN priority
void register_network_commands(Dispatcher& d);         // network interface choice and list
void register_device_config_commands(Dispatcher& d);   // apply_device_config
void register_fixture_commands(Dispatcher& d);         // fixtures of a device
void register_effect_commands(Dispatcher& d);          // live effect slots, effect list and parameters
void register_engine_commands(Dispatcher& d);          // engine queries, preview and output rate
void register_sequence_commands(Dispatcher& d);        // timeline transport
void register_script_effect_commands(Dispatcher& d);   // Lua scripts and .hfx effect files
void register_canvas_commands(Dispatcher& d);          // canvas, LED layout, export ports
void register_fixture_group_commands(Dispatcher& d);   // fixture groups of a device
void register_script_library_commands(Dispatcher& d);  // skript_bibliothek.json
void register_preset_commands(Dispatcher& d);          // voreinstellungen.json
void register_settings_commands(Dispatcher& d);        // mcp.json and control.json
void register_cue_commands(Dispatcher& d);             // the cue list and trigger_cue
void register_export_commands(Dispatcher& d);          // sequence exports to files
void register_audio_commands(Dispatcher& d);           // audio capture, levels, gain, soundtrack files

void register_all_commands(Dispatcher& d);

}  // namespace glowmere::commands
