// Lua scripts and effect files: run a script as a live slot, check it, turn
// it into an effect definition, write and read `.hfx` files and play one.
// A script's top-level code runs under the Lua budget and outside any lock
// of the application's state. A script runs as "lua-<n>", an effect file as
// "hfx-<n>"; neither start is announced.

#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "effects/effect_definition_json.hpp"
#include "effects/effect_file.hpp"
#include "effects/lua/lua_api.hpp"
#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_object.hpp"
#include "operations/effect_operations.hpp"
#include "commands/script_effect_definition.hpp"
#include "effects/parameter_value_parser.hpp"

namespace glowmere::commands {
namespace {

using operations::FixtureIdList;

// Used by read_hfx when the error kind is Io; the other error kinds get the prefix below.
constexpr std::string_view kUnreadableFilePrefix = "Datei konnte nicht gelesen werden: ";
constexpr std::string_view kInvalidFilePrefix = "Ungueltige .hfx-Datei: ";

// The wording shared by the two commands that start effects; they differ only in the text for a
// failed send. The prefix is taken as a view, and both callers pass string literals, so it cannot
// dangle while the wording is in use.
ErrorWording script_wording(std::string_view send_prefix) {
    return {kMutexLockPrefix, kRenderLoopNotStartedEffects, send_prefix, {}};
}

// An absent argument means a script without parameters and gives an empty list. A string that is
// present but empty is not treated as absent: it goes to the parser like other text.
util::Result<std::vector<effects::ParameterDefinition>> parameters_from(const std::optional<std::string>& json) {
    if (!json) return std::vector<effects::ParameterDefinition>{};
    auto parsed = effects::parse_parameter_definitions(*json);
    if (!parsed) return util::Err("Ungueltige Parameter-JSON: " + parsed.error());
    return std::move(parsed).value();
}

// Turns the optional JSON text into start values in two steps, first the JSON syntax, then the
// object and its values, so that each kind of failure gets its own message. Absent text gives an
// empty map and is no error.
util::Result<effects::ParameterMap> initial_values_from(const std::optional<std::string>& json) {
    if (!json) return effects::ParameterMap{};
    auto parsed = parse_json_text(*json);
    if (!parsed) return util::Err("Ungueltige Anfangs-Parameter-JSON: " + parsed.error());
    auto map = effects::read_parameter_value_object(*parsed);
    // Two failures are told apart here: valid JSON that is not an object, such as [1, 2], gets a
    // fixed sentence, while a bad value inside an object passes on the value reader's own message
    // without a prefix.
    if (!map) {
        if (map.error().not_an_object) return util::Err(std::string("Anfangs-Parameter muessen ein JSON-Objekt sein"));
        return util::Err(std::move(map).error().value_error);
    }
    return std::move(map).value();
}

// Shared by import_hfx and start_hfx_effect, so both report the same text for the same bad file.
// On success the content carries the file's text as well as the parsed definition; each caller
// takes the half it needs.
util::Result<effects::EffectFileContent> read_hfx(const std::string& path) {
    auto content = effects::read_effect_file_content(path);
    if (content) return std::move(content).value();
    const auto& error = content.error();
    const auto prefix = error.kind == effects::EffectFileError::Kind::Io ? kUnreadableFilePrefix : kInvalidFilePrefix;
    return util::Err(with_reason(prefix, error.message));
}

// Works in four steps, each ending the command on failure: parse the parameter definitions,
// prepare the script, parse the initial values, start the slot. Nothing is started before the last
// step, so an error in the first three leaves no live slot behind.
CommandResult start_lua_effect(const CommandEnv& env, std::string source_code, std::optional<std::string> name,
                               std::optional<std::string> parameter_json, FixtureIdList targets,
                               std::optional<std::string> initial_parameter_json) {
    auto parameters = parameters_from(parameter_json);
    if (!parameters) return util::Err(std::move(parameters).error());
    // The name, source and parameter list are moved into the definition here and must not be read
    // afterwards.
    auto definition = live_script_definition(std::move(name), std::move(source_code), std::move(parameters).value());
    const auto wording = script_wording("Senden des Lua-Effekts fehlgeschlagen: ");
    // Preparing is kept apart from starting so that the initial values can be read in between.
    // With a broken script and broken initial values in one call, the script's error is the one
    // reported.
    auto instance = operations::prepare_effect(*env.services, std::move(definition));
    if (!instance) return util::Err(error_text(instance.error(), wording));
    // Read after the script ran, as the front end expects its errors in that order.
    auto initial = initial_values_from(initial_parameter_json);
    // Returning here drops the prepared instance without starting it.
    if (!initial) return util::Err(std::move(initial).error());
    // The request is built field by field: g++ 12 takes the definition it
    // does not use for maybe uninitialized in a braced temporary.
    operations::LiveSlotStart request;
    // The effect id is the same for each script, whatever its name; the slot id, built from the
    // prefix set below, is what tells running scripts apart, and it is also the answer to the
    // front end.
    request.effect_id = "lua";
    request.targets = std::move(targets);
    request.parameter = std::move(initial).value();
    request.slot_id_prefix = "lua-";
    request.announcement = operations::StartAnnouncement::None;
    auto slot_id = operations::start_prepared_effect(*env.services, std::move(instance).value(), std::move(request));
    if (!slot_id) return util::Err(error_text(slot_id.error(), wording));
    return ok_text(*slot_id);
}

// The checker's message goes back without a prefix. No slot is started, and the environment is not
// used.
CommandResult validate_lua_script(const CommandEnv&, std::string source_code) {
    if (auto valid = effects::lua::validate_lua_source(source_code); !valid) return util::Err(valid.error());
    return ok_null();
}

// The only input that can be refused here is the parameter JSON. A script with a syntax error
// still yields a definition, so a caller who wants it checked has to call validate_lua_script as
// well.
CommandResult create_hfx_from_script(const CommandEnv&, std::string name, std::string description,
                                     std::string source_code, std::optional<std::string> parameter_json) {
    auto parameters = parameters_from(parameter_json);
    if (!parameters) return util::Err(std::move(parameters).error());
    // The script is neither compiled nor run here.
    auto definition = effect_file_script_definition(std::move(name), std::move(description), std::move(source_code),
                                                    std::move(parameters).value());
    // The answer is JSON as text, the same form export_hfx takes as its definitionJson, so the two
    // commands can be chained to save a script as an effect file.
    return ok_text(effects::effect_definition_to_pretty_json(definition));
}

// Parses before it writes: text that is not a valid definition ends the command before the path is
// touched.
CommandResult export_hfx(const CommandEnv&, std::string definition_json, std::string path) {
    auto definition = effects::parse_effect_definition(definition_json);
    if (!definition) return util::Err("Ungueltige Effekt-Definition: " + definition.error());
    // The file holds the definition in the writer's form, not the text given.
    if (auto written = effects::write_effect_file(path, *definition); !written)
        return util::Err("Datei konnte nicht geschrieben werden: " + written.error());
    return ok_null();
}

// Although the answer is just the text, read_hfx has parsed the file too, so a file that can be
// read but holds no valid definition is answered with an error and not with its content.
CommandResult import_hfx(const CommandEnv&, std::string path) {
    auto content = read_hfx(path);
    if (!content) return util::Err(std::move(content).error());
    return ok_text(content->text);
}

// Unlike start_lua_effect, this command takes no targets and no initial values, and it answers
// with the effect's name; the slot id is used only to see whether the start succeeded.
CommandResult start_hfx_effect(const CommandEnv& env, std::string path) {
    auto content = read_hfx(path);
    if (!content) return util::Err(std::move(content).error());
    // Copied before the definition is moved into the start call below; reading the name after that
    // move would give an unspecified string.
    std::string name = content->definition.metadata.name;
    auto slot_id = operations::start_effect(
        *env.services,
        {std::move(content->definition), "hfx", std::nullopt, {}, "hfx-", operations::StartAnnouncement::None});
    // A failed start is worded here, after the file itself was read and parsed; file errors have
    // already returned through read_hfx.
    if (!slot_id) return util::Err(error_text(slot_id.error(), script_wording("Senden des Effekts fehlgeschlagen: ")));
    return ok_text(name);
}

}  // namespace

// For each command, about gives the description and the answer's form, and the add call after it
// gives the name, arguments and body. The args have to stand in the order of the body's
// parameters, since the bodies take them by position. Commands that read or write a file use
// add_file_sync, and those that reach into env.services are marked Uses::State; keep both in step
// when a body changes.
void register_script_effect_commands(Dispatcher& d) {
    d.about("Start a Lua script as an effect in a new live slot", Answer::text("the slot id"));
    // json_arg names the type the JSON text describes, while the body still receives the text
    // itself, here as an optional string, and parses it on its own.
    d.add_sync("start_lua_effect",
               args(arg<std::string>("sourceCode"), arg<std::optional<std::string>>("name"),
                    json_arg<std::vector<effects::ParameterDefinition>, std::optional<std::string>>("parameterJson"),
                    arg<FixtureIdList>("targetFixtureIds"),
                    json_arg<std::map<std::string, effects::TaggedParameterValue>, std::optional<std::string>>(
                        "initialParameterJson")),
               Uses::State, start_lua_effect);
    d.about("Check that a Lua script compiles and defines render()", Answer::null());
    d.add_sync("validate_lua_script", args(arg<std::string>("sourceCode")), Uses::Nothing, validate_lua_script);
    d.about("Write an effect definition to a .hfx file", Answer::null());
    d.add_file_sync("export_hfx", args(json_arg<effects::EffectDefinition>("definitionJson"), arg<std::string>("path")),
                    Uses::Nothing, export_hfx);
    d.about("Read a .hfx file", Answer::text("the file's content"));
    d.add_file_sync("import_hfx", args(arg<std::string>("path")), Uses::Nothing, import_hfx);
    d.about("Start the effect of a .hfx file in a new live slot", Answer::text("the effect's name"));
    d.add_file_sync("start_hfx_effect", args(arg<std::string>("path")), Uses::State, start_hfx_effect);
    d.about("Build an effect definition from a Lua script", Answer::json_text("the effect definition, indented"));
    // The order differs from start_lua_effect: name and description come before the source. As all
    // three are strings, a swap would compile and store the wrong text in each field.
    d.add_sync("create_hfx_from_script",
               args(arg<std::string>("name"), arg<std::string>("description"), arg<std::string>("sourceCode"),
                    json_arg<std::vector<effects::ParameterDefinition>, std::optional<std::string>>("parameterJson")),
               Uses::Nothing, create_hfx_from_script);
}

}  // namespace glowmere::commands
