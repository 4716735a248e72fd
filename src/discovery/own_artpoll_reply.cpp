/*
 * Fills an ArtPollReply from the node constants, the given address and the version, then has the
 * protocol layer build the packet.
 */
#include "discovery/own_artpoll_reply.hpp"

#include "protocol/artnet_node.hpp"

namespace glowmere::discovery {

util::Result<protocol::ArtPollReplyPacket> build_own_artpoll_reply(std::uint32_t own_address, NodeVersion version) {
    protocol::ArtPollReply r;
    // Most significant byte first: 0xC0A80114 becomes 192, 168, 1, 20.
    r.ip_address = {static_cast<std::uint8_t>(own_address >> 24), static_cast<std::uint8_t>(own_address >> 16),
                    static_cast<std::uint8_t>(own_address >> 8), static_cast<std::uint8_t>(own_address)};
    r.port = protocol::kArtNetNodePort;
    r.vers_info_h = version.high;
    r.vers_info_l = version.low;
    r.oem = kNodeOemCode;
    r.status1 = kNodeStatus1;
    // A name that cannot be set ends the build with its error, before any packet is built.
    if (auto s = protocol::set_name_field(r.short_name, kNodeShortName, "Short Name"); !s)
        return util::Err(std::move(s).error());
    if (auto s = protocol::set_name_field(r.long_name, kNodeLongName, "Long Name"); !s)
        return util::Err(std::move(s).error());
    r.style = kStyleController;
    return protocol::build_artpoll_reply(r);
}

}  // namespace glowmere::discovery
