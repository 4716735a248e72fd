/*
 * Fills one Dispatcher with the program's commands. It walks through the groups in a fixed order
 * and, for each, sets a title with begin_group and then calls the function that adds that group's
 * commands. The Dispatcher is the only thing handed from step to step, and no result is checked
 * along the way.
 */
#include "commands/register_commands.hpp"

namespace glowmere::commands {

// Titles and calls come in pairs, title first. A new group needs both lines: without its own
// begin_group, its commands would be added while the preceding title is still the last one set.
void register_all_commands(Dispatcher& d) {
    d.begin_group("Greeting");
    register_greet_command(d);
    d.begin_group("Files and links handed over at start");
    register_handover_commands(d);
    d.begin_group("Log file");
    register_log_commands(d);
    d.begin_group("Project files");
    register_project_commands(d);
    d.begin_group("Devices");
    register_device_commands(d);
    d.begin_group("Network interfaces and discovery");
    register_network_commands(d);
    d.begin_group("Applying the device configuration");
    register_device_config_commands(d);
    d.begin_group("Fixtures");
    register_fixture_commands(d);
    d.begin_group("Live effects");
    register_effect_commands(d);
    d.begin_group("Engine: master brightness, DMX monitor, LED preview, frame rate");
    register_engine_commands(d);
    d.begin_group("Sequence (timeline) transport");
    register_sequence_commands(d);
    d.begin_group("Lua scripts and .hfx effect files");
    register_script_effect_commands(d);
    d.begin_group("Canvas, LED layout and export ports");
    register_canvas_commands(d);
    d.begin_group("Fixture groups");
    register_fixture_group_commands(d);
    d.begin_group("Script library");
    register_script_library_commands(d);
    d.begin_group("Presets");
    register_preset_commands(d);
    d.begin_group("MCP, REST and OSC settings");
    register_settings_commands(d);
    d.begin_group("Cues");
    register_cue_commands(d);
    d.begin_group("Sequence exports");
    register_export_commands(d);
    d.begin_group("Audio");
    register_audio_commands(d);
}

}  // namespace glowmere::commands
