// The MCP server's and the REST/OSC servers' settings. Servers take changed
// switches, addresses and ports at their next start; a new token or password
// applies to their next request.

#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/settings_operations.hpp"
#include "project/settings_json.hpp"

namespace glowmere::commands {

// Lets a command take an McpUpdate as a structured argument instead of JSON text. Both
// specialisations must stand in this namespace, outside the unnamed one below, and ahead of the
// registration that uses arg with this type.
template <>
struct ArgReader<project::McpUpdate> {
    static json::Status read(const json::Value& v, project::McpUpdate& out) { return project::read_value(v, out); }
};
// Supplies the written form of the same argument type. The keys are string literals, so they have
// to be kept equal to the names project::read_value accepts; the compiler checks the members but
// not these spellings.
template <>
struct ArgTypeText<project::McpUpdate> {
    // The structured binding names exactly three members. A fourth in the record stops the build
    // here, and the fix is a name in the binding plus a member_text entry below.
    static std::string text() {
        using project::McpUpdate;
        // Fails to compile when a member is added or removed, so the keys below follow the record.
        [[maybe_unused]] auto [enabled, port, password] = McpUpdate{};
        return object_text({member_text<decltype(McpUpdate::enabled)>("enabled"),
                            member_text<decltype(McpUpdate::port)>("port"),
                            member_text<decltype(McpUpdate::password)>("password")});
    }
};

namespace {

// The settings commands' own texts for the settings record and the data directory.
struct SettingsWording {
    // Used for each error kind that settings_error_text does not handle itself.
    ErrorWording common;
    // Starts the message when the settings record's lock is poisoned.
    std::string_view record_lock_prefix;
    // Starts the message when the data directory is missing; the error's detail follows it.
    std::string_view data_dir_prefix;
};

// The MCP commands and the REST/OSC commands word the same failures differently, so each family
// has its own constant. The last two texts of the common part stay empty in both.
constexpr SettingsWording kMcpWording{
    {kAppStateLockPrefix, kRenderLoopNotStarted, {}, {}}, "MCP config locked: ", "App data directory not found: "};
constexpr SettingsWording kControlWording{{kLockPrefix, kRenderLoopNotStarted, {}, {}},
                                          "Config-Lock fehlgeschlagen: ",
                                          "App-Datenverzeichnis nicht ermittelbar: "};

// Picks out the two failures that have a text of their own in SettingsWording and leaves the rest
// to error_text. The poisoned case uses only the prefix, while the missing directory also reports
// the error's detail.
std::string settings_error_text(const operations::OperationError& error, const SettingsWording& wording) {
    switch (error.kind) {
        case operations::ErrorKind::SettingsPoisoned: return poisoned_text(wording.record_lock_prefix);
        case operations::ErrorKind::DataDirMissing: return with_reason(wording.data_dir_prefix, error.detail);
        default: return error_text(error, wording.common);
    }
}

// Reading and changing the MCP settings both answer with the full status, so the front end can
// show the result of a change without asking again.
CommandResult mcp_status_reply(const operations::OpResult<project::McpStatus>& status) {
    if (!status) return util::Err(settings_error_text(status.error(), kMcpWording));
    return ok_json(*status);
}

// The two commands that change REST or OSC settings share this ending; success has no content to
// return.
CommandResult control_done(const operations::OpStatus& status) {
    if (!status) return util::Err(settings_error_text(status.error(), kControlWording));
    return ok_null();
}

// Answers with JSON as text, not as an object, which matches the settingsJson string that
// control_update_settings takes back.
CommandResult control_get_settings(const CommandEnv& env) {
    auto config = operations::control_settings(*env.services);
    if (!config) return util::Err(settings_error_text(config.error(), kControlWording));
    return ok_text(json::to_json_text(*config, json::Layout::Compact));
}

// Replaces the whole configuration, unlike the MCP update, where absent fields stay. A caller that
// wants to change one field should read the settings, edit that field and send everything. Text
// that cannot be parsed ends the command before the operation is called.
CommandResult control_update_settings(const CommandEnv& env, std::string settings_json) {
    auto config = project::deserialize_control_config(settings_json);
    if (!config) return util::Err("Control-Settings-JSON ungueltig: " + config.error());
    return control_done(operations::update_control_settings(*env.services, std::move(config).value()));
}

}  // namespace

// All five bodies use env.services and are marked Uses::State. The two that only read use
// add_sync; the three that change settings use add_file_sync.
void register_settings_commands(Dispatcher& d) {
    d.about("Read the MCP server's settings and state", Answer::object("the MCP status"));
    d.add_sync("mcp_get_status", no_args(), Uses::State,
               [](const CommandEnv& env) { return mcp_status_reply(operations::mcp_status(*env.services)); });
    d.about("Change the MCP server's settings (absent fields stay)", Answer::object("the MCP status"));
    // The argument arrives as a structured value through the ArgReader above, whereas
    // control_update_settings receives its settings as a JSON string.
    d.add_file_sync("mcp_update_settings", args(arg<project::McpUpdate>("update")), Uses::State,
                    [](const CommandEnv& env, project::McpUpdate update) {
                        return mcp_status_reply(operations::update_mcp_settings(*env.services, update));
                    });
    d.about("Read the REST and OSC settings", Answer::json_text("the REST and OSC settings"));
    d.add_sync("control_get_settings", no_args(), Uses::State, control_get_settings);
    d.about("Replace the REST and OSC settings (taken at the servers' next start)", Answer::null());
    d.add_file_sync("control_update_settings", args(json_arg<project::ControlConfig>("settingsJson")), Uses::State,
                    control_update_settings);
    d.about("Set the REST bearer token (empty: none)", Answer::null());
    // An empty token is not refused: it is passed on like any other and means that no token is
    // set.
    d.add_file_sync("control_set_rest_token", args(arg<std::string>("token")), Uses::State,
                    [](const CommandEnv& env, std::string token) {
                        return control_done(operations::set_rest_token(*env.services, token));
                    });
}

}  // namespace glowmere::commands
