#pragma once

// ArtDmx packets (Art-Net protocol version 14): a pure packetizer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "util/result.hpp"

namespace glowmere::protocol {

inline constexpr std::size_t kArtDmxPacketSize = 530;
inline constexpr std::size_t kArtDmxHeaderSize = 18;  // the channel data starts here
inline constexpr std::size_t kArtDmxSequenceOffset = 12;
inline constexpr std::uint16_t kArtNetMaxPortAddress = 32767;

using ArtDmxPacket = std::array<std::uint8_t, kArtDmxPacketSize>;

// "Invalid universe address <u>: Art-Net PortAddress must be from 0 to 32_767. Got <u>"
std::string invalid_universe_error(std::uint16_t universe);

// Writes the 530-byte ArtDmx packet into `out`. Universes above 32767 fail
// with invalid_universe_error and leave `out` untouched. Allocates only for
// the error text.
util::Status write_artdmx_packet(std::uint16_t universe, std::uint8_t sequence, std::span<const std::uint8_t, 512> data,
                                 std::span<std::uint8_t, kArtDmxPacketSize> out);

// The same, returning the packet by value (the export writer uses this form).
util::Result<ArtDmxPacket> build_artdmx_packet(std::uint16_t universe, std::uint8_t sequence,
                                               std::span<const std::uint8_t, 512> data);

// ArtDmx sequence numbers run 1..255 and skip 0 (0 would switch re-ordering off).
constexpr std::uint8_t next_artnet_sequence(std::uint8_t sequence) {
    return sequence >= 255 ? std::uint8_t{1} : static_cast<std::uint8_t>(sequence + 1);
}

}  // namespace glowmere::protocol
