#pragma once

// sACN (ANSI E1.31) data packets: a pure packetizer, plus the component
// identifier every sender of this machine uses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::protocol {

inline constexpr std::size_t kSacnPacketSize = 638;
inline constexpr std::size_t kSacnSequenceOffset = 111;
inline constexpr std::size_t kSacnDataOffset = 126;
inline constexpr std::string_view kSacnSourceName = "Glowmere Studio";

using SacnCid = std::array<std::uint8_t, 16>;
using SacnPacket = std::array<std::uint8_t, kSacnPacketSize>;

// First 16 bytes of SHA-256 of `text`, marked as a version-4 UUID.
SacnCid derive_sacn_cid_from(std::string_view text);
// From the machine's host name ("GlowmereStudio" when it cannot be read):
// stable across runs, the same for every sender of the machine.
SacnCid derive_sacn_cid();

// Writes the 638-byte data packet. The source name is cut to 63 bytes.
void write_sacn_packet(const SacnCid& cid, std::string_view source_name, std::uint8_t priority, std::uint8_t sequence,
                       std::uint16_t universe, std::span<const std::uint8_t, 512> data,
                       std::span<std::uint8_t, kSacnPacketSize> out);

// E1.31 sequence numbers run 0..255 and wrap back to 0.
constexpr std::uint8_t next_sacn_sequence(std::uint8_t sequence) { return static_cast<std::uint8_t>(sequence + 1); }

// True when the host begins with a decimal number 224..239 (up to its first '.').
bool is_multicast_host(std::string_view host);

// "239.255.<hi>.<lo>:<port>", the multicast target of a universe.
std::string sacn_multicast_target(std::uint16_t universe, std::uint16_t port);

}  // namespace glowmere::protocol
