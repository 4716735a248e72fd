#pragma once

// ArtPoll discovery: broadcasts one ArtPoll and collects, for the length of
// the window, the nodes the responder publishes from their replies. It never
// reads replies from a socket of its own: nodes answer to port 6454, which the
// responder owns. The machine's own addresses are left out, so the
// application never lists itself.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "discovery/artpoll_reply_channel.hpp"
#include "discovery/discovery_request.hpp"
#include "platform/network_interfaces.hpp"
#include "protocol/artnet_node.hpp"
#include "util/result.hpp"

namespace glowmere::discovery {

inline constexpr std::string_view kLimitedBroadcast = "255.255.255.255";

struct ArtPollDiscoveryOptions {
    std::uint16_t poll_port = 6454;  // where polls are sent
    // The second poll's address; tests keep it on loopback (127.255.255.255).
    std::uint32_t limited_broadcast = 0xFFFFFFFF;
    platform::InterfaceLister interfaces = platform::list_interface_addresses;
    std::shared_ptr<ArtPollReplyChannel> channel;  // none: the process-wide channel
};

// The node list, or the text of the socket step that failed.
boost::asio::awaitable<util::Result<std::vector<protocol::ArtNetNode>>> discover_artnet_nodes(
    DiscoveryRequest request, ArtPollDiscoveryOptions options = {});

}  // namespace glowmere::discovery
