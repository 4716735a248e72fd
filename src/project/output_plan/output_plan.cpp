/*
 * Builds the engine's output configuration in one pass over the devices, with a running pixel
 * offset carried from each device to the next. Art-Net and sACN devices go through split_device
 * and give one output per universe; TPM2.net devices use place_fixtures directly and give one
 * output each. Both ways store the offsets in the fixtures, so the canvas layout, which reads
 * them, is built after the pass. The size check must have succeeded beforehand, because the build
 * itself reports no error.
 */
#include "project/output_plan/output_plan.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "project/output_plan/canvas_layout.hpp"
#include "project/output_plan/fixture_slices.hpp"

namespace glowmere::project {
namespace {

using project::Device;
using project::LedFixture;

// Takes the address exactly as stored; only sacn_target trims it and has a fallback.
std::string plain_target(const Device& device) {
    return device.connection.ip + ":" + std::to_string(device.connection.port);
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(kSpace);
    // A blank string has no first character to start from, and substr would throw on npos.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// Every fixture of the rig, in device and fixture order: the live canvas
// layout places them all on one canvas.
std::vector<const LedFixture*> rig_fixtures(const std::vector<Device>& devices) {
    // The pointers refer into the devices' own fixture vectors, so they hold only while those
    // vectors are not resized or moved.
    std::vector<const LedFixture*> fixtures;
    for (const auto& device : devices)
        for (const auto& fixture : device.fixtures) fixtures.push_back(&fixture);
    return fixtures;
}

// Gives each of the device's fixtures its place in the pixel buffer, running
// on from `offset`, and hands it to `route` with that place.
template <class Route>
void place_fixtures(Device& device, std::uint64_t& offset, Route&& route) {
    // From offset 0, fixtures of 60 and 144 LEDs get places 0 and 60 and leave the offset at 204,
    // where the next device goes on. A fixture with no LEDs takes no room, so the next one shares
    // its place.
    for (auto& fixture : device.fixtures) {
        fixture.pixel_offset = offset;
        route(fixture, static_cast<std::size_t>(offset));
        offset += fixture.led_count;
    }
}

// Splits every fixture of one device over its universes, grouped by universe
// number in ascending order.
std::map<std::uint16_t, std::vector<engine::FixtureSlice>> split_device(Device& device, std::uint64_t& offset) {
    // Fixtures of one device that touch the same universe end up in one group, in fixture order.
    // Each device has its own map, so two devices using the same universe number keep separate
    // outputs.
    std::map<std::uint16_t, std::vector<engine::FixtureSlice>> groups;
    place_fixtures(device, offset, [&](const LedFixture& fixture, std::size_t start) {
        for (auto& [universe, slice] : project::split_fixture_universes(fixture, start, fixture.channel_align))
            groups[universe].push_back(std::move(slice));
    });
    return groups;
}

}  // namespace

std::string sacn_target(std::string_view ip, std::uint16_t universe, std::uint16_t port) {
    const auto address = trim(ip);
    if (!address.empty()) return std::string(address) + ":" + std::to_string(port);
    return "239.255." + std::to_string(universe / 256) + "." + std::to_string(universe % 256) + ":" +
           std::to_string(port);
}

util::Status check_total_leds(std::uint64_t total) {
    if (total <= kMaxTotalLeds) return util::Ok();
    return util::Err("Zu viele LEDs insgesamt: " + std::to_string(total) + " (hoechstens " +
                     std::to_string(kMaxTotalLeds) + ")");
}

util::Status check_output_plan_sizes(const std::vector<Device>& devices,
                                     const std::optional<project::CanvasConfig>& canvas) {
    // The sum stops at the largest 64-bit value instead of wrapping round, since a wrapped total
    // could look small and pass the limit. Once there it stays there: a further count of 0 adds
    // nothing, and a larger one takes the first branch again.
    std::uint64_t total = 0;
    for (const auto& device : devices)
        for (const auto& fixture : device.fixtures)
            total = fixture.led_count > std::numeric_limits<std::uint64_t>::max() - total
                        ? std::numeric_limits<std::uint64_t>::max()
                        : total + fixture.led_count;
    // The LED total is judged first, so its error is the one reported when both sizes are too
    // large.
    if (auto leds = check_total_leds(total); !leds) return leds;
    if (!canvas) return util::Ok();
    // Built only for its error and then dropped: the pixel offsets it copied may be out of date at
    // this point. It uses the same row counting as build_output_plan, so both measure the same
    // canvas.
    auto layout = build_canvas_layout(*canvas, rig_fixtures(devices), MatrixRows::Full);
    if (!layout) return util::Err(std::move(layout).error());
    return util::Ok();
}

engine::OutputConfig build_output_plan(std::vector<Device>& devices,
                                       const std::optional<std::string>& network_interface,
                                       const std::optional<project::CanvasConfig>& canvas) {
    engine::OutputConfig config;
    // One offset serves all devices, so no two fixtures overlap in the pixel buffer.
    std::uint64_t offset = 0;
    for (auto& device : devices) {
        switch (device.protocol) {
            case project::OutputProtocol::ArtNet: {
                const auto target = plain_target(device);
                // The device's target is the same for each of its universes; the universe number
                // tells the outputs apart.
                for (auto& [universe, slices] : split_device(device, offset)) {
                    engine::PlannedArtNetUniverse output;
                    output.target = target;
                    output.universe = universe;
                    output.slices = std::move(slices);
                    config.outputs.emplace_back(std::move(output));
                }
                break;
            }
            case project::OutputProtocol::Tpm2: {
                // A device without fixtures gets no output. The split protocols need no such test,
                // since they have no groups to loop over then.
                if (device.fixtures.empty()) break;
                engine::PlannedTpm2NetOutput output;
                output.target = plain_target(device);
                // TPM2.net carries each fixture whole, in one frame.
                place_fixtures(device, offset, [&](const LedFixture& fixture, std::size_t start) {
                    // The slice covers all the fixture's LEDs and skips no channels, as nothing is
                    // split here.
                    output.slices.push_back(fixture_slice(fixture, start, static_cast<std::size_t>(fixture.led_count),
                                                          0, fixture.start_address));
                });
                config.outputs.emplace_back(std::move(output));
                break;
            }
            case project::OutputProtocol::Sacn: {
                for (auto& [universe, slices] : split_device(device, offset)) {
                    engine::PlannedSacnUniverse output;
                    // Worked out per universe, because without a stored address the multicast
                    // group depends on the universe number.
                    output.target = sacn_target(device.connection.ip, universe, device.connection.port);
                    output.universe = universe;
                    output.slices = std::move(slices);
                    output.priority = device.sacn_priority;
                    config.outputs.emplace_back(std::move(output));
                }
                break;
            }
        }
    }
    config.network_interface = network_interface;
    // A layout too large was refused by check_output_plan_sizes.
    if (canvas && !canvas->platzierungen.empty())
        if (auto layout = build_canvas_layout(*canvas, rig_fixtures(devices), MatrixRows::Full))
            config.canvas_layout = std::move(layout).value();
    // After the pass the offset equals the sum of all LED counts, which is the length the pixel
    // buffer needs.
    config.led_count = static_cast<std::size_t>(offset);
    return config;
}

}  // namespace glowmere::project
