// The script library, skript_bibliothek.json: every call reads the whole
// store and, when it changes something, writes it back whole.

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/script_library_operations.hpp"
#include "effects/parameter_definition_json.hpp"

namespace glowmere::commands {

// The bodies need nothing from the environment, hence Uses::Nothing, but they work on a file,
// hence add_file_sync throughout. Two helpers shape the answers: file_text_or_error where the
// operation yields text (the store or a new id), file_null_or_error where success has nothing to
// report.
void register_script_library_commands(Dispatcher& d) {
    d.about("Read the saved Lua scripts", Answer::json_text("the saved scripts"));
    d.add_file_sync("load_script_library", no_args(), Uses::Nothing,
                    [](const CommandEnv&) { return file_text_or_error(operations::load_script_library()); });
    d.about("Save a Lua script to the library", Answer::text("the new script's id"));
    // parameterJson is a plain string here and not an optional one as in the script effect
    // commands: a script without parameters is saved with an empty JSON list, [].
    d.add_file_sync("save_script_to_library",
                    args(arg<std::string>("name"), arg<std::string>("description"), arg<std::string>("sourceCode"),
                         json_arg<std::vector<effects::ParameterDefinition>>("parameterJson")),
                    Uses::Nothing,
                    [](const CommandEnv&, std::string name, std::string description, std::string source_code,
                       std::string parameter_json) {
                        // The braces fill the record by position with four strings. Swapping two
                        // of them compiles without complaint and would store, say, the description
                        // as source code.
                        return file_text_or_error(
                            operations::save_script_to_library({name, description, source_code, parameter_json}));
                    });
    d.about("Change a saved Lua script", Answer::null());
    d.add_file_sync(
        "update_script_in_library",
        args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("description"),
             arg<std::string>("sourceCode"), json_arg<std::vector<effects::ParameterDefinition>>("parameterJson")),
        Uses::Nothing,
        [](const CommandEnv&, std::string id, std::string name, std::string description, std::string source_code,
           std::string parameter_json) {
            // The id travels outside the record because it picks the entry to change. The record
            // carries all four fields, so a caller changing one of them sends the other three
            // along too.
            return file_null_or_error(
                operations::update_script_in_library(id, {name, description, source_code, parameter_json}));
        });
    d.about("Delete a saved Lua script", Answer::null());
    d.add_file_sync("delete_script_from_library", args(arg<std::string>("id")), Uses::Nothing,
                    [](const CommandEnv&, std::string id) {
                        return file_null_or_error(operations::delete_script_from_library(id));
                    });
}

}  // namespace glowmere::commands
