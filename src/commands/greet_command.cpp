#include <string>

#include "commands/register_commands.hpp"

namespace glowmere::commands {

void register_greet_command(Dispatcher& d) {
    d.add_sync("greet", args(arg<std::string>("name")), Uses::Nothing,
               [](const CommandEnv&, std::string name) -> CommandResult {
                   return ok_text("Hallo, " + name + "! Willkommen bei Glowmere Studio.");
               });
}

}  // namespace glowmere::commands
