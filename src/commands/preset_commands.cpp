// The preset store, voreinstellungen.json: every call reads the whole store
// (an older-form file is converted on the way) and, when it changes
// something, writes it back whole.

#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/preset_operations.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "project/cue.hpp"
#include "project/preset_store.hpp"

namespace glowmere::commands {
namespace {

// The view points into the caller's string and is valid only while that string lives. An absent
// text stays nullopt and an empty one becomes an empty view, so the two remain distinct.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

}  // namespace

// These are all file commands that use no application state. Operations that yield text answer
// through file_text_or_error, those that yield nothing through file_null_or_error.
void register_preset_commands(Dispatcher& d) {
    d.about("Read the presets", Answer::json_text("the presets"));
    d.add_file_sync("load_presets", no_args(), Uses::Nothing,
                    [](const CommandEnv&) { return file_text_or_error(operations::load_presets()); });
    d.about("Save a preset of effect slots (and optionally a sequence)", Answer::text("the new preset's id"));
    // json_arg names the type the text stands for, yet the handler receives the text itself as a
    // string. The second template argument makes sequenceJson optional.
    d.add_file_sync("save_preset",
                    args(arg<std::string>("name"), arg<std::string>("description"),
                         json_arg<std::vector<project::SlotSnapshot>>("slotsJson"), arg<std::string>("color"),
                         json_arg<engine::Sequence, std::optional<std::string>>("sequenceJson")),
                    Uses::Nothing,
                    [](const CommandEnv&, std::string name, std::string description, std::string slots_json,
                       std::string color, std::optional<std::string> sequence_json) {
                        // The fields are filled by position, and the first four are all strings,
                        // so a swap would compile. sequence_json is the lambda's own parameter and
                        // therefore outlives the view used in the call.
                        return file_text_or_error(
                            operations::add_preset({name, description, slots_json, color, view_of(sequence_json)}));
                    });
    d.about("Change a preset", Answer::null());
    // Takes the id and then the same five arguments as save_preset. Only the sequence may be
    // absent, so a caller changing just the name still sends the other values.
    d.add_file_sync("update_preset",
                    args(arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("description"),
                         json_arg<std::vector<project::SlotSnapshot>>("slotsJson"), arg<std::string>("color"),
                         json_arg<engine::Sequence, std::optional<std::string>>("sequenceJson")),
                    Uses::Nothing,
                    [](const CommandEnv&, std::string id, std::string name, std::string description,
                       std::string slots_json, std::string color, std::optional<std::string> sequence_json) {
                        // The id stays outside the braces because it selects the preset and is not
                        // part of the new content.
                        return file_null_or_error(operations::update_preset(
                            id, {name, description, slots_json, color, view_of(sequence_json)}));
                    });
    d.about("Delete a preset", Answer::null());
    d.add_file_sync(
        "delete_preset", args(arg<std::string>("id")), Uses::Nothing,
        [](const CommandEnv&, std::string id) { return file_null_or_error(operations::delete_preset(id)); });
    d.about("Delete every preset", Answer::null());
    // Takes no arguments, so a caller that wants a confirmation has to get it before the call.
    d.add_file_sync("clear_presets", no_args(), Uses::Nothing,
                    [](const CommandEnv&) { return file_null_or_error(operations::clear_presets()); });
    d.about("Replace the presets file's content", Answer::null());
    // Expects the whole collection and not a single preset, since it replaces what the file held.
    d.add_file_sync("write_presets", args(json_arg<project::PresetCollection>("presetsJson")), Uses::Nothing,
                    [](const CommandEnv&, std::string presets_json) {
                        return file_null_or_error(operations::write_presets(presets_json));
                    });
}

}  // namespace glowmere::commands
