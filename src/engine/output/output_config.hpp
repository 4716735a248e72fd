#pragma once

// The output configuration that reaches the render thread with the
// ApplyDeviceConfig message: the planned outputs with their fixture slices,
// the network interface, the LED count and the LED layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/output/fixture_geometry.hpp"
#include "engine/output/fixture_mapper.hpp"

namespace glowmere::engine {

// The planned outputs, one type per protocol: where the channel data goes
// and the fixture slices it is mapped from.
struct PlannedArtNetUniverse {
    std::string target;  // "host:port", also the key of the sender that serves it
    std::uint16_t universe = 0;
    std::vector<FixtureSlice> slices;
};

// One output of a TPM2.net device: every fixture whole in one datagram per
// frame.
struct PlannedTpm2NetOutput {
    std::string target;  // "host:port", the sender's key
    std::vector<FixtureSlice> slices;
};

struct PlannedSacnUniverse {
    std::string target;  // "host:port" (a multicast group by default), the sender's key
    std::uint16_t universe = 0;
    std::uint8_t priority = 100;
    std::vector<FixtureSlice> slices;
};

// One planned output. The order of the types is the output order: a frame
// sends every Art-Net universe, then every TPM2.net output, then every sACN
// universe, each protocol's in plan order.
using PlannedOutput = std::variant<PlannedArtNetUniverse, PlannedTpm2NetOutput, PlannedSacnUniverse>;

inline std::span<const FixtureSlice> slices_of(const PlannedOutput& output) {
    return std::visit([](const auto& planned) { return std::span<const FixtureSlice>(planned.slices); }, output);
}

// Calls `visit` with each planned output in output order.
template <class Visit>
void for_each_in_output_order(std::span<const PlannedOutput> outputs, Visit&& visit) {
    for (std::size_t kind = 0; kind < std::variant_size_v<PlannedOutput>; ++kind)
        for (const auto& output : outputs)
            if (output.index() == kind) visit(output);
}

// One fixture placed on the canvas: its shape and its cell, whose
// coordinates are relative to the canvas.
struct CanvasFixture : FixtureGeometry {
    std::size_t breite = 0;  // the cell before rotation: a matrix's width, a strip's length
    std::size_t hoehe = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t rotation = 0;  // 90, 180, 270 rotate; anything else is 0

    friend bool operator==(const CanvasFixture&, const CanvasFixture&) = default;
};

struct CanvasLayout {
    std::vector<CanvasFixture> fixtures;
    std::int32_t breite = 1;
    std::int32_t hoehe = 1;
};

// Payload of ApplyDeviceConfig. Move-only (the slices own their mappers).
struct OutputConfig {
    std::vector<PlannedOutput> outputs;            // in device order; sent in output order
    std::optional<std::string> network_interface;  // IPv4 address of the local interface
    std::optional<CanvasLayout> canvas_layout;
    std::size_t led_count = 0;
};

}  // namespace glowmere::engine
