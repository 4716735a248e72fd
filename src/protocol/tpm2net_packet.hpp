#pragma once

// TPM2.net data frames: a pure packetizer. One frame is never split.

#include <cstddef>
#include <cstdint>
#include <span>

namespace glowmere::protocol {

inline constexpr std::size_t kTpm2NetHeaderSize = 6;

// Writes header and payload into `out` and returns the packet size
// (6 + payload size), or 0 when `out` is too small. The length field holds
// the low 16 bits of the payload size; there is no end byte.
std::size_t write_tpm2net_packet(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out);

}  // namespace glowmere::protocol
