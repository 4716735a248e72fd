#pragma once

// The output configuration that reaches the render thread with the
// ApplyDeviceConfig message: the routes per protocol with their fixture
// slices, the network interface, the LED count and the LED layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/fixture_geometry.hpp"
#include "engine/output/fixture_mapper.hpp"
#include "protocol/output_kinds.hpp"

namespace glowmere::engine {

using protocol::output_protocol_name;
using protocol::OutputProtocol;

// The plan's routes, one type per protocol: where the channel data goes and
// the fixture slices it is mapped from.
struct ArtNetUniverse {
    std::string target;  // "host:port", also the key of the sender that serves it
    std::uint16_t universe = 0;
    std::vector<FixtureSlice> slices;
};

struct SacnUniverse {
    std::string target;  // "host:port" (a multicast group by default), the sender's key
    std::uint16_t universe = 0;
    std::uint8_t priority = 100;
    std::vector<FixtureSlice> slices;
};

// One output of a UDP protocol device: every fixture whole in one datagram
// per frame. Only TPM2.net is sent; any other protocol fails at each send.
struct UdpOutput {
    std::string target;  // "host:port", the sender's key
    OutputProtocol protocol = OutputProtocol::Tpm2;
    std::vector<FixtureSlice> slices;
};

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
    std::vector<ArtNetUniverse> artnet_universes;
    std::vector<UdpOutput> udp_outputs;
    std::vector<SacnUniverse> sacn_universes;
    std::optional<std::string> network_interface;  // IPv4 address of the local interface
    std::optional<CanvasLayout> canvas_layout;
    std::size_t led_count = 0;
};

}  // namespace glowmere::engine
