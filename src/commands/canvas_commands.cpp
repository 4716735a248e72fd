// The canvas inside the LED layout, the whole layout, and a device's export
// ports. Nothing here reaches the network until apply_device_config.

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/device_operations.hpp"
#include "operations/layout_operations.hpp"
#include "project/device_json.hpp"
#include "project/led_layout_json.hpp"

namespace glowmere::commands {
namespace {

using OptionalSize = std::optional<std::uint32_t>;

// Shared ending of the commands that only change something: null on success, otherwise the error
// text with the default wording, without the prefixes that the audio commands add.
CommandResult done(const operations::OpStatus& status) {
    if (!status) return util::Err(error_text(status.error(), {}));
    return ok_null();
}

// Tells a failed operation from a canvas that doesn't exist: the first is an error, the second
// answers null. The canvas is dereferenced only after both checks.
CommandResult get_canvas_config(const CommandEnv& env) {
    auto canvas = operations::canvas_config(*env.services);
    if (!canvas) return util::Err(error_text(canvas.error(), {}));
    if (!*canvas) return ok_null();
    return ok_raw_json(project::serialize_canvas_config_compact(**canvas));
}

// The text is parsed completely before the operation is called, so a malformed layout is reported
// and the current one stays as it was.
CommandResult set_led_layout(const CommandEnv& env, std::string layout_json) {
    auto layout = project::deserialize_led_layout(layout_json);
    if (!layout) return util::Err("Layout-Deserialisierung fehlgeschlagen: " + layout.error());
    return done(operations::set_led_layout(*env.services, std::move(layout).value()));
}

// An absent JSON text and a malformed one differ: the first passes an empty optional on, which
// clears the setting, while the second returns an error before the operation runs.
CommandResult set_export_konfiguration(const CommandEnv& env, std::string device_id,
                                       std::optional<std::string> konfiguration_json) {
    // Stays empty unless a text was given and parsed, and that emptiness is what asks the
    // operation to clear.
    std::optional<project::ExportKonfiguration> konfiguration;
    if (konfiguration_json) {
        auto parsed = project::deserialize_export_konfiguration(*konfiguration_json);
        if (!parsed) return util::Err("Ungueltige ExportKonfiguration: " + parsed.error());
        konfiguration = std::move(parsed).value();
    }
    return done(operations::set_export_konfiguration(*env.services, device_id, std::move(konfiguration)));
}

}  // namespace

// The order of the arguments in each args list must match the parameters of its handler. Several
// neighbours share a type, such as breite and hoehe, so swapping two of them would still compile
// and mix up the values.
void register_canvas_commands(Dispatcher& d) {
    d.about("Create the canvas or change its size and padding (absent: unchanged)", Answer::null());
    // Each of the three is optional on its own, so a call with just breite changes the width and
    // hands the other two on as absent.
    d.add_sync("set_canvas_config",
               args(arg<OptionalSize>("breite"), arg<OptionalSize>("hoehe"), arg<OptionalSize>("polsterung")),
               Uses::State,
               [](const CommandEnv& env, OptionalSize breite, OptionalSize hoehe, OptionalSize polsterung) {
                   return done(operations::set_canvas_size(*env.services, breite, hoehe, polsterung));
               });
    d.about("Place a fixture on the canvas", Answer::null());
    // The coordinates are signed, so negative positions get as far as the operation. An absent
    // rotation is passed on as absent, not replaced by 0 here.
    d.add_sync("set_canvas_fixture_position",
               args(arg<std::string>("fixtureId"), arg<std::int32_t>("x"), arg<std::int32_t>("y"),
                    arg<std::optional<std::uint16_t>>("rotation")),
               Uses::State,
               [](const CommandEnv& env, std::string fixture_id, std::int32_t x, std::int32_t y,
                  std::optional<std::uint16_t> rotation) {
                   return done(operations::place_canvas_fixture(*env.services, std::move(fixture_id), x, y, rotation));
               });
    d.about("Take a fixture off the canvas", Answer::null());
    d.add_sync("remove_canvas_fixture", args(arg<std::string>("fixtureId")), Uses::State,
               [](const CommandEnv& env, std::string fixture_id) {
                   return done(operations::remove_canvas_fixture(*env.services, fixture_id));
               });
    d.about("Remove the whole canvas: its size, padding and every placement (`get_canvas_config` then answers null)",
            Answer::null());
    // Removes the canvas itself, where the command above takes off a single fixture.
    d.add_sync("clear_canvas", no_args(), Uses::State,
               [](const CommandEnv& env) { return done(operations::clear_canvas(*env.services)); });
    d.about("Read the canvas", Answer::object("the canvas").or_null());
    d.add_sync("get_canvas_config", no_args(), Uses::State, get_canvas_config);
    d.about("Replace the whole LED layout", Answer::null());
    // The handler receives the layout as text and parses it itself; the type given to json_arg is
    // the one that text has to deserialise to.
    d.add_sync("set_led_layout", args(json_arg<project::LedLayout>("layoutJson")), Uses::State, set_led_layout);
    d.about("Set or clear a device's export ports", Answer::null());
    // The second template argument makes the text optional, matching the handler's parameter.
    // Without it there would be no way to leave the text out, and so no way to clear the ports.
    d.add_sync("set_export_konfiguration",
               args(arg<std::string>("deviceId"),
                    json_arg<project::ExportKonfiguration, std::optional<std::string>>("exportKonfigurationJson")),
               Uses::State, set_export_konfiguration);
}

}  // namespace glowmere::commands
