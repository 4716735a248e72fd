#include "commands/register_commands.hpp"

namespace glowmere::commands {

void register_all_commands(Dispatcher& d) {
    register_greet_command(d);
    register_handover_commands(d);
    register_log_commands(d);
    register_project_commands(d);
    register_device_commands(d);
    register_network_commands(d);
    register_device_config_commands(d);
    register_fixture_commands(d);
    register_effect_commands(d);
    register_engine_commands(d);
    register_sequence_commands(d);
    register_script_effect_commands(d);
    register_canvas_commands(d);
    register_fixture_group_commands(d);
    register_script_library_commands(d);
    register_preset_commands(d);
    register_settings_commands(d);
    register_cue_commands(d);
    register_export_commands(d);
    register_audio_commands(d);
}

}  // namespace glowmere::commands
