#include "project/output_plan/output_plan.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "project/canvas_bounds.hpp"
#include "project/output_plan/fixture_geometry_of.hpp"
#include "project/output_plan/fixture_slices.hpp"

namespace glowmere::project {
namespace {

using project::Device;
using project::LedFixture;

std::string plain_target(const Device& device) {
    return device.connection.ip + ":" + std::to_string(device.connection.port);
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// A fixture's cell size on the canvas: a matrix is `matrix_breite` wide, a
// strip is one row.
std::pair<std::uint64_t, std::uint64_t> canvas_size_of(const LedFixture& f) {
    if (f.matrix_breite > 0) return {f.matrix_breite, f.led_count / f.matrix_breite};
    return {f.led_count, 1};
}

// Every placed fixture of the rig with its cell, in device and fixture order.
template <class Visit>
std::vector<PlacedCell> placed_cells(const std::vector<Device>& devices, const project::CanvasConfig& canvas,
                                     Visit&& visit) {
    std::vector<PlacedCell> cells;
    for (const auto& device : devices) {
        for (const auto& fixture : device.fixtures) {
            auto placed = canvas.platzierungen.find(fixture.id);
            if (placed == canvas.platzierungen.end()) continue;
            const auto [w, h] = canvas_size_of(fixture);
            cells.push_back({placed->second.x, placed->second.y, placed->second.rotation, w, h});
            visit(fixture);
        }
    }
    return cells;
}

std::optional<engine::CanvasLayout> build_canvas_layout(const std::vector<Device>& devices,
                                                        const project::CanvasConfig& canvas) {
    std::vector<const LedFixture*> fixtures;
    const auto cells = placed_cells(devices, canvas, [&](const LedFixture& f) { fixtures.push_back(&f); });
    const auto bounds = canvas_bounds(cells, canvas.polsterung);
    if (!bounds) return std::nullopt;
    engine::CanvasLayout layout;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const LedFixture& f = *fixtures[i];
        engine::CanvasFixture e;
        static_cast<engine::FixtureGeometry&>(e) =
            fixture_geometry_of(f, static_cast<std::size_t>(f.pixel_offset), static_cast<std::size_t>(f.led_count));
        e.breite = static_cast<std::size_t>(cells[i].width);
        e.hoehe = static_cast<std::size_t>(cells[i].height);
        // The left-most and top-most fixtures sit `polsterung` from the edges.
        e.x = static_cast<std::int32_t>(cells[i].x - bounds->origin_x);
        e.y = static_cast<std::int32_t>(cells[i].y - bounds->origin_y);
        e.rotation = cells[i].rotation;
        layout.fixtures.push_back(std::move(e));
    }
    layout.breite = static_cast<std::int32_t>(bounds->width);
    layout.hoehe = static_cast<std::int32_t>(bounds->height);
    return layout;
}

// Gives each of the device's fixtures its place in the pixel buffer, running
// on from `offset`, and hands it to `route` with that place.
template <class Route>
void place_fixtures(Device& device, std::uint64_t& offset, Route&& route) {
    for (auto& fixture : device.fixtures) {
        fixture.pixel_offset = offset;
        route(fixture, static_cast<std::size_t>(offset));
        offset += fixture.led_count;
    }
}

// Splits every fixture of one device over its universes, grouped by universe
// number in ascending order.
std::map<std::uint16_t, std::vector<engine::FixtureSlice>> split_device(Device& device, std::uint64_t& offset) {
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

util::Status check_canvas_size(const std::optional<CanvasBounds>& bounds) {
    if (!bounds || (bounds->width <= kMaxCanvasSide && bounds->height <= kMaxCanvasSide)) return util::Ok();
    return util::Err("Canvas-Layout zu gross: " + std::to_string(bounds->width) + " x " +
                     std::to_string(bounds->height) + " (hoechstens " + std::to_string(kMaxCanvasSide) + " je Seite)");
}

util::Status check_output_plan_sizes(const std::vector<Device>& devices,
                                     const std::optional<project::CanvasConfig>& canvas) {
    std::uint64_t total = 0;
    for (const auto& device : devices)
        for (const auto& fixture : device.fixtures)
            total = fixture.led_count > std::numeric_limits<std::uint64_t>::max() - total
                        ? std::numeric_limits<std::uint64_t>::max()
                        : total + fixture.led_count;
    if (auto leds = check_total_leds(total); !leds) return leds;
    if (!canvas) return util::Ok();
    return check_canvas_size(
        canvas_bounds(placed_cells(devices, *canvas, [](const LedFixture&) {}), canvas->polsterung));
}

engine::OutputConfig build_output_plan(std::vector<Device>& devices,
                                       const std::optional<std::string>& network_interface,
                                       const std::optional<project::CanvasConfig>& canvas) {
    engine::OutputConfig config;
    std::uint64_t offset = 0;
    for (auto& device : devices) {
        switch (device.protocol) {
            case project::OutputProtocol::ArtNet: {
                const auto target = plain_target(device);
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
                if (device.fixtures.empty()) break;
                engine::PlannedTpm2NetOutput output;
                output.target = plain_target(device);
                // TPM2.net carries each fixture whole, in one frame.
                place_fixtures(device, offset, [&](const LedFixture& fixture, std::size_t start) {
                    output.slices.push_back(fixture_slice(fixture, start, static_cast<std::size_t>(fixture.led_count),
                                                          0, fixture.start_address));
                });
                config.outputs.emplace_back(std::move(output));
                break;
            }
            case project::OutputProtocol::Sacn: {
                for (auto& [universe, slices] : split_device(device, offset)) {
                    engine::PlannedSacnUniverse output;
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
    if (canvas && !canvas->platzierungen.empty()) config.canvas_layout = build_canvas_layout(devices, *canvas);
    config.led_count = static_cast<std::size_t>(offset);
    return config;
}

}  // namespace glowmere::project
