// Project files, the project's devices, the autosave copy and the list of
// recent projects. The bodies are the project-file operations.

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/device_operations.hpp"
#include "operations/project_file_operations.hpp"
#include "project/project_devices.hpp"
#include "project/project_file.hpp"
#include "project/device_json.hpp"
#include "project/recent_projects.hpp"

namespace glowmere::commands {
namespace {

// A loaded project's devices replace the list; every device is Disconnected.
CommandResult set_project_devices(const CommandEnv& env, std::string_view devices_json) {
    // Parsed before anything is replaced, so a text that cannot be read returns the parser's own
    // message and leaves the current device list as it was.
    auto devices = project::read_project_devices(devices_json);
    if (!devices) return util::Err(std::move(devices).error());
    // The parsed devices are moved into the operation and must not be used afterwards.
    auto replaced = operations::replace_devices(*env.services, std::move(devices).value());
    if (!replaced) return util::Err(error_text(replaced.error(), {}));
    return ok_null();
}

}  // namespace

// Only set_project_devices uses the application state; the others work on files. Opening a project
// therefore takes two calls: load_project returns the document, and set_project_devices then puts
// its devices into the list.
void register_project_commands(Dispatcher& d) {
    d.about("Write a project document to a file", Answer::null());
    // The handler gets the document as text and passes it on before the path. Both are strings, so
    // swapping them would compile.
    d.add_file_sync("save_project", args(json_arg<project::ProjectFile>("projectJson"), arg<std::string>("path")),
                    Uses::Nothing, [](const CommandEnv&, std::string project_json, std::string path) {
                        return file_null_or_error(operations::save_project(project_json, path));
                    });
    d.about("Read a project file", Answer::json_text("the project document"));
    d.add_file_sync(
        "load_project", args(arg<std::string>("path")), Uses::Nothing,
        [](const CommandEnv&, std::string path) { return file_text_or_error(operations::load_project(path)); });
    d.about("Replace the device list with a loaded project's devices", Answer::null());
    // The lambda owns the text for the whole call, which the string_view parameter of
    // set_project_devices relies on.
    d.add_sync("set_project_devices", args(json_arg<std::vector<project::Device>>("devicesJson")), Uses::State,
               [](const CommandEnv& env, std::string devices_json) { return set_project_devices(env, devices_json); });
    d.about("Write the autosave copy of the project being edited", Answer::text("the autosave file's path"));
    // Has no path argument: the operation settles where the copy goes, and the answer tells the
    // caller.
    d.add_file_sync("project_autosave", args(json_arg<project::ProjectFile>("projectJson")), Uses::Nothing,
                    [](const CommandEnv&, std::string project_json) {
                        return file_text_or_error(operations::project_autosave(project_json));
                    });
    d.about("Look for the autosave copy", Answer::text("the autosave file's path").or_null());
    // The return type is spelled out because the branches return different expressions, an error
    // and an optional text, from which a lambda could not deduce one type.
    d.add_file_sync("check_project_autosave", no_args(), Uses::Nothing, [](const CommandEnv&) -> CommandResult {
        auto found = operations::check_project_autosave();
        // A failed look-up is an error, but finding no autosave copy is not: that case answers
        // null below, so callers have to handle three outcomes.
        if (!found) return util::Err(found.error().detail);
        return ok_optional_text(*found);
    });
    d.about("Delete the autosave copy", Answer::null());
    d.add_file_sync("delete_project_autosave", no_args(), Uses::Nothing,
                    [](const CommandEnv&) { return file_null_or_error(operations::delete_project_autosave()); });
    d.about("Read the recent-projects list", Answer::json_text("the recent-projects list"));
    d.add_file_sync("load_recent_projects", no_args(), Uses::Nothing,
                    [](const CommandEnv&) { return file_text_or_error(operations::load_recent_projects()); });
    d.about("Write the recent-projects list", Answer::null());
    // Takes the complete list and not one entry, so a caller adding a project has to send the
    // existing entries along with it.
    d.add_file_sync("save_recent_projects", args(json_arg<project::RecentProjectList>("listJson")), Uses::Nothing,
                    [](const CommandEnv&, std::string list_json) {
                        return file_null_or_error(operations::save_recent_projects(list_json));
                    });
}

}  // namespace glowmere::commands
