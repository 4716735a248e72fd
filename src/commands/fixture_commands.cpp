// The LED fixtures of one device: add, change and remove them and set their
// channel alignment and reverse flag. Changes reach the outputs with the next
// apply_device_config.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_support.hpp"
#include "commands/register_commands.hpp"
#include "project/device_json.hpp"
#include "util/uuid.hpp"

namespace glowmere::commands {

// `matrixStart`: the corner's name, or an object whose one key names it.
template <>
struct ArgReader<project::MatrixStart> {
    static json::Status read(const json::Value& v, project::MatrixStart& out) { return project::read_value(v, out); }
};

namespace {

using ColorOrder = std::optional<std::vector<std::uint8_t>>;

std::string device_not_found(std::string_view id) { return "Device mit ID '" + std::string(id) + "' nicht gefunden"; }
std::string fixture_not_found(std::string_view id) {
    return "Fixture mit ID '" + std::string(id) + "' nicht gefunden";
}

// The LED type, and a colour order whose length fits it (empty passes).
util::Result<project::LedType> check_led_type(std::string_view led_type, const ColorOrder& color_order) {
    auto type = project::parse_led_type(led_type);
    if (!type) return util::Err(project::unknown_led_type_message(led_type));
    const auto channels = project::led_type_channel_count(*type);
    if (color_order && !color_order->empty() && color_order->size() != channels)
        return util::Err("color_order hat " + std::to_string(color_order->size()) + " Eintraege, aber " +
                         std::string(project::led_type_name(*type)) + " braucht " + std::to_string(channels));
    return *type;
}

project::Device* find_device(app::AppState& state, std::string_view id) {
    auto it = std::find_if(state.devices.begin(), state.devices.end(),
                           [&](const project::Device& d) { return d.id == id; });
    return it == state.devices.end() ? nullptr : &*it;
}

project::LedFixture* find_fixture(project::Device& device, std::string_view id) {
    auto it = std::find_if(device.fixtures.begin(), device.fixtures.end(),
                           [&](const project::LedFixture& f) { return f.id == id; });
    return it == device.fixtures.end() ? nullptr : &*it;
}

// Runs `change` on the fixture under the lock; emits the event on success.
template <class Change>
CommandResult change_fixture(const CommandEnv& env, std::string_view device_id, std::string_view fixture_id,
                             Change&& change) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, device_id);
        if (!device) return util::Err(device_not_found(device_id));
        auto* fixture = find_fixture(*device, fixture_id);
        if (!fixture) return util::Err(fixture_not_found(fixture_id));
        change(*fixture);
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

CommandResult add_fixture(const CommandEnv& env, std::string device_id, std::uint16_t universe, std::string name,
                          std::string led_type, std::uint16_t start_address, Usize led_count, Usize pixel_offset,
                          ColorOrder color_order) {
    auto type = check_led_type(led_type, color_order);
    if (!type) return util::Err(std::move(type).error());
    std::string reply;
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, device_id);
        if (!device) return util::Err(device_not_found(device_id));
        project::LedFixture fixture;
        fixture.id = util::new_uuid_v4();
        fixture.name = std::move(name);
        fixture.led_type = *type;
        fixture.start_address = start_address;
        fixture.universe = universe;
        fixture.led_count = led_count.value;
        fixture.pixel_offset = pixel_offset.value;
        fixture.color_order = color_order.value_or(std::vector<std::uint8_t>{});
        fixture.color_temperature_kelvin = 4000;
        fixture.matrix_breite = 0;
        fixture.matrix_serpentin = true;
        fixture.matrix_vertikal = false;
        fixture.matrix_start = project::MatrixStart::ObenLinks;
        fixture.channel_align = false;
        fixture.reverse = false;
        reply = project::serialize_led_fixture_compact(fixture);
        device->fixtures.push_back(std::move(fixture));
    }
    emit_devices_updated(*env.shell);
    return ok_raw_json(std::move(reply));
}

CommandResult update_fixture(const CommandEnv& env, std::string device_id, std::string fixture_id,
                             std::uint16_t universe, std::string name, std::string led_type,
                             std::uint16_t start_address, Usize led_count, Usize pixel_offset, ColorOrder color_order,
                             std::optional<std::uint16_t> kelvin, std::optional<Usize> matrix_breite,
                             std::optional<bool> serpentin, std::optional<bool> vertikal,
                             std::optional<project::MatrixStart> matrix_start) {
    auto type = check_led_type(led_type, color_order);
    if (!type) return util::Err(std::move(type).error());
    return change_fixture(env, device_id, fixture_id, [&](project::LedFixture& f) {
        f.name = std::move(name);
        f.led_type = *type;
        f.start_address = start_address;
        f.universe = universe;
        f.led_count = led_count.value;
        f.pixel_offset = pixel_offset.value;
        // Optional fields change only when given; an empty colour order clears it.
        if (color_order) f.color_order = std::move(*color_order);
        if (kelvin) f.color_temperature_kelvin = *kelvin;
        if (matrix_breite) f.matrix_breite = matrix_breite->value;
        if (serpentin) f.matrix_serpentin = *serpentin;
        if (vertikal) f.matrix_vertikal = *vertikal;
        if (matrix_start) f.matrix_start = *matrix_start;
    });
}

CommandResult remove_fixture(const CommandEnv& env, std::string device_id, std::string fixture_id) {
    {
        auto locked = env.state->lock();
        if (!locked) return util::Err(poisoned_text(kMutexLockPrefix));
        auto* device = find_device(**locked, device_id);
        if (!device) return util::Err(device_not_found(device_id));
        auto& fixtures = device->fixtures;
        auto it = std::find_if(fixtures.begin(), fixtures.end(),
                               [&](const project::LedFixture& f) { return f.id == fixture_id; });
        if (it == fixtures.end()) return util::Err(fixture_not_found(fixture_id));
        fixtures.erase(it);
        // The groups of this device forget it too; canvas placements stay.
        for (auto& group : device->fixture_gruppen) std::erase(group.fixture_ids, fixture_id);
    }
    emit_devices_updated(*env.shell);
    return ok_null();
}

}  // namespace

void register_fixture_commands(Dispatcher& d) {
    d.add_sync("add_fixture",
               args(arg<std::string>("deviceId"), arg<std::uint16_t>("universe"), arg<std::string>("name"),
                    arg<std::string>("ledType"), arg<std::uint16_t>("startAddress"), arg<Usize>("ledCount"),
                    arg<Usize>("pixelOffset"), arg<ColorOrder>("colorOrder")),
               Uses::State, add_fixture);
    d.add_sync("remove_fixture", args(arg<std::string>("deviceId"), arg<std::string>("fixtureId")), Uses::State,
               remove_fixture);
    d.add_sync("update_fixture",
               args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<std::uint16_t>("universe"),
                    arg<std::string>("name"), arg<std::string>("ledType"), arg<std::uint16_t>("startAddress"),
                    arg<Usize>("ledCount"), arg<Usize>("pixelOffset"), arg<ColorOrder>("colorOrder"),
                    arg<std::optional<std::uint16_t>>("colorTemperatureKelvin"),
                    arg<std::optional<Usize>>("matrixBreite"), arg<std::optional<bool>>("matrixSerpentin"),
                    arg<std::optional<bool>>("matrixVertikal"),
                    arg<std::optional<project::MatrixStart>>("matrixStart")),
               Uses::State, update_fixture);
    d.add_sync("set_fixture_channel_align",
               args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<bool>("channelAlign")),
               Uses::State, [](const CommandEnv& env, std::string device_id, std::string fixture_id, bool align) {
                   return change_fixture(env, device_id, fixture_id,
                                         [&](project::LedFixture& f) { f.channel_align = align; });
               });
    d.add_sync("set_fixture_reverse",
               args(arg<std::string>("deviceId"), arg<std::string>("fixtureId"), arg<bool>("reverse")), Uses::State,
               [](const CommandEnv& env, std::string device_id, std::string fixture_id, bool reverse) {
                   return change_fixture(env, device_id, fixture_id,
                                         [&](project::LedFixture& f) { f.reverse = reverse; });
               });
}

}  // namespace glowmere::commands
