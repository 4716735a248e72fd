#include "commands/register_commands.hpp"

namespace glowmere::commands {

void register_all_commands(Dispatcher& d) {
    register_greet_command(d);
    register_handover_commands(d);
    register_log_commands(d);
    register_project_commands(d);
}

}  // namespace glowmere::commands
