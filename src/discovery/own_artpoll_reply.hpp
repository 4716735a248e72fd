#pragma once

// The ArtPollReply by which the application shows up as an Art-Net node: a
// controller without DMX ports.

#include <cstdint>
#include <string_view>

#include "protocol/artpoll_packet.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

inline constexpr std::string_view kNodeShortName = "GlowmereStudio";
inline constexpr std::string_view kNodeLongName = "Glowmere Studio by Harlo";
// OemUnknown of the Art-Net standard: the code for products without one of their own.
inline constexpr std::uint16_t kNodeOemCode = 0x00FF;
// Indicators normal, Port-Addresses set by front-panel controls, normal boot,
// no RDM, no UBEA.
inline constexpr std::uint8_t kNodeStatus1 = 0xD0;
inline constexpr std::uint8_t kStyleController = 1;  // StController

struct NodeVersion {
    std::uint8_t high = 0;  // VersInfoH
    std::uint8_t low = 0;   // VersInfoL
};

// The reply giving `own_address` (host byte order) as the node's address.
util::Result<protocol::ArtPollReplyPacket> build_own_artpoll_reply(std::uint32_t own_address, NodeVersion version);

}  // namespace glowmere::discovery
