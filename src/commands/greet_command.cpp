/*
 * Registers a command that puts the given name, unchecked, into a fixed German greeting and
 * returns it as text; the command environment goes unused.
 */
#include <string>

#include "commands/register_commands.hpp"

namespace glowmere::commands {

void register_greet_command(Dispatcher& d) {
    d.about("Greet the caller by name (a bridge check that touches no state)", Answer::text("the greeting"));
    d.add_sync("greet", args(arg<std::string>("name")), Uses::Nothing,
               [](const CommandEnv&, std::string name) -> CommandResult {
                   return ok_text("Hallo, " + name + "! Willkommen bei Glowmere Studio.");
               });
}

}  // namespace glowmere::commands
