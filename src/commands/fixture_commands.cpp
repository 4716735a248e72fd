// The LED fixtures of one device: add, change and remove them and set their
// channel alignment and reverse flag. Changes reach the outputs with the next
// apply_device_config.

#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "operations/fixture_operations.hpp"
#include "project/device_json.hpp"

namespace glowmere::commands {

// `matrixStart`: the corner's name, or an object whose one key names it.
template <>
struct ArgReader<project::MatrixStart> {
    // Hands the value to project::read_value and returns its status unchanged, so which forms are
    // accepted is decided there and not in this command layer.
    static json::Status read(const json::Value& v, project::MatrixStart& out) { return project::read_value(v, out); }
};
template <>
struct ArgTypeText<project::MatrixStart> {
    // Built from the kMatrixStartNames table, so the text follows the table when a corner is added
    // or renamed.
    static std::string text() { return one_of_text(project::kMatrixStartNames); }
};

namespace {

using ColorOrder = std::optional<std::vector<std::uint8_t>>;

// The default wording, passed to error_text wherever an operation fails in these commands.
const ErrorWording kWording{};

// A colour order names one channel per colour of the LED type, or is empty
// for the type's own order. Only these commands check it: the MCP's
// add_fixture stores no colour order, and a project file keeps what it holds.
bool color_order_fits(project::LedType type, const std::vector<std::uint8_t>& color_order) {
    // For a type with 4 channels, lengths 0 and 4 pass and length 3 is refused. Only the length is
    // compared; the values in the list are not looked at.
    return color_order.empty() || color_order.size() == project::led_type_channel_count(type);
}

// The LED type, and a colour order whose length fits it (empty passes).
util::Result<project::LedType> check_led_type(std::string_view led_type, const ColorOrder& color_order) {
    // Parsed first because the length check needs the type's channel count. An unknown type is
    // therefore the error reported even when the colour order would not fit either.
    auto type = project::parse_led_type(led_type);
    if (!type) return util::Err(project::unknown_led_type_message(led_type));
    // An absent colour order skips the check, and an empty one passes it. Three entries for a
    // 4-channel type give "color_order hat 3 Eintraege, aber ... braucht 4".
    if (color_order && !color_order_fits(*type, *color_order))
        return util::Err("color_order hat " + std::to_string(color_order->size()) + " Eintraege, aber " +
                         std::string(project::led_type_name(*type)) + " braucht " +
                         std::to_string(project::led_type_channel_count(*type)));
    return *type;
}

// Turns the status of an operation that yields no data into the answer: null on success, the
// worded error otherwise. add_fixture does not use it because it answers with the new fixture.
CommandResult changed(const operations::OpStatus& status) {
    if (!status) return util::Err(error_text(status.error(), kWording));
    return ok_null();
}

CommandResult add_fixture(const CommandEnv& env, std::string device_id, std::uint16_t universe, std::string name,
                          std::string led_type, std::uint16_t start_address, Usize led_count, Usize pixel_offset,
                          ColorOrder color_order) {
    // Runs before the operation is called, so a refused type or colour order never reaches the
    // device.
    auto type = check_led_type(led_type, color_order);
    if (!type) return util::Err(std::move(type).error());
    // The braces fill the fields by position. universe and start_address are both 16-bit numbers,
    // and led_count and pixel_offset are both unwrapped from Usize, so swapping either pair would
    // still compile. An absent colour order becomes an empty list here, which stands for the
    // type's own order.
    auto fixture =
        operations::add_fixture(*env.services, device_id,
                                {{std::move(name), *type, universe, start_address, led_count.value, pixel_offset.value},
                                 color_order.value_or(std::vector<std::uint8_t>{}),
                                 {}});
    if (!fixture) return util::Err(error_text(fixture.error(), kWording));
    // Serialised from the fixture the operation returned, not from the arguments, so the caller
    // sees the fixture as the operation made it.
    return ok_raw_json(project::serialize_led_fixture_compact(*fixture));
}

// Addressing, name and LED type are required and sent as one full set. Colour order, colour
// temperature and the matrix values stay optional all the way into FixtureUpdate, so the operation
// can tell an absent value from a given one.
CommandResult update_fixture(const CommandEnv& env, std::string device_id, std::string fixture_id,
                             std::uint16_t universe, std::string name, std::string led_type,
                             std::uint16_t start_address, Usize led_count, Usize pixel_offset, ColorOrder color_order,
                             std::optional<std::uint16_t> kelvin, std::optional<Usize> matrix_breite,
                             std::optional<bool> serpentin, std::optional<bool> vertikal,
                             std::optional<project::MatrixStart> matrix_start) {
    auto type = check_led_type(led_type, color_order);
    if (!type) return util::Err(std::move(type).error());
    // Filled by position as well. The std::nullopt holds the place of matrix_breite, which is set
    // below.
    auto update = operations::FixtureUpdate{
        {std::move(name), *type, universe, start_address, led_count.value, pixel_offset.value},
        std::move(color_order),
        kelvin,
        std::nullopt,
        serpentin,
        vertikal,
        matrix_start};
    // The argument is an optional Usize while the field takes the plain number, so it is unwrapped
    // only when present. Absent stays nullopt, and a given 0 is passed on as 0.
    if (matrix_breite) update.matrix_breite = matrix_breite->value;
    return changed(operations::update_fixture(*env.services, device_id, fixture_id, std::move(update)));
}

}  // namespace

// about takes no command name, so each text must stay directly before the add call it describes.
void register_fixture_commands(Dispatcher& d) {
    d.about(
        "Add an LED fixture to a device (ledType RGB, RGBW, RGBCCT or CCT; on an sACN device the universe is the E1.31 "
        "universe: receivers ignore 0, take 1 to 63999)",
        Answer::object("the new fixture"));
    // The list matches add_fixture's parameters after env by position. The strings are the names
    // the caller sends, so renaming one breaks callers although the code still compiles.
    d.add_sync("add_fixture",
               args(arg<std::string>("deviceId"), arg<std::uint16_t>("universe"), arg<std::string>("name"),
                    arg<std::string>("ledType"), arg<std::uint16_t>("startAddress"), arg<Usize>("ledCount"),
                    arg<Usize>("pixelOffset"), arg<ColorOrder>("colorOrder")),
               Uses::State, add_fixture);
    d.about("Remove a fixture from a device", Answer::null());
    d.add_sync("remove_fixture", args(arg<std::string>("deviceId"), arg<std::string>("fixtureId")), Uses::State,
               [](const CommandEnv& env, std::string device_id, std::string fixture_id) {
                   // No id is checked here; whatever error the operation reports becomes the
                   // command's text through changed.
                   return changed(operations::remove_fixture(*env.services, device_id, fixture_id));
               });
    d.about("Change a fixture's addressing, LED type, colour order and matrix layout", Answer::null());
    // Follows the parameter order of update_fixture. matrixSerpentin and matrixVertikal have the
    // same type and stand side by side, so a swap would go unnoticed by the compiler.
    d.add_sync(
        "update_fixture",
        args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<std::uint16_t>("universe"),
             arg<std::string>("name"), arg<std::string>("ledType"), arg<std::uint16_t>("startAddress"),
             arg<Usize>("ledCount"), arg<Usize>("pixelOffset"), arg<ColorOrder>("colorOrder"),
             arg<std::optional<std::uint16_t>>("colorTemperatureKelvin"), arg<std::optional<Usize>>("matrixBreite"),
             arg<std::optional<bool>>("matrixSerpentin"), arg<std::optional<bool>>("matrixVertikal"),
             arg<std::optional<project::MatrixStart>>("matrixStart")),
        Uses::State, update_fixture);
    d.about("Switch a fixture's channel alignment on or off", Answer::null());
    d.add_sync("set_fixture_channel_align",
               args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<bool>("channelAlign")),
               Uses::State, [](const CommandEnv& env, std::string device_id, std::string fixture_id, bool align) {
                   // align is the wanted state and not a toggle, so repeating the call asks for
                   // the same result.
                   return changed(operations::set_fixture_channel_align(*env.services, device_id, fixture_id, align));
               });
    d.about("Reverse a fixture's LED order, or not", Answer::null());
    d.add_sync("set_fixture_reverse",
               args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<bool>("reverse")), Uses::State,
               [](const CommandEnv& env, std::string device_id, std::string fixture_id, bool reverse) {
                   return changed(operations::set_fixture_reverse(*env.services, device_id, fixture_id, reverse));
               });
}

}  // namespace glowmere::commands
