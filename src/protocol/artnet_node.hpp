#pragma once

// An Art-Net node as heard in one ArtPollReply and the list a discovery
// builds from such records (their JSON form: discovery_records_json.hpp).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/artpoll_packet.hpp"

namespace glowmere::protocol {

inline constexpr std::uint16_t kArtNetNodePort = 6454;

struct ArtNetNode {
    std::string ip_adresse;
    std::uint16_t port = kArtNetNodePort;
    std::string kurzname;
    std::string langname;
    std::string mac_adresse;       // "AA:BB:CC:DD:EE:FF"
    std::string firmware_version;  // VersInfoH "." VersInfoL
    std::vector<std::uint16_t> universen_eingang;
    std::vector<std::uint16_t> universen_ausgang;
    std::uint16_t anzahl_ports = 0;  // NumPorts as sent, also above 4

    friend bool operator==(const ArtNetNode&, const ArtNetNode&) = default;
};

// The record of a reply. `source_ip` (the datagram's sender, without port)
// stands in when the reply's IP Address field is 0.0.0.0. Only the first
// min(NumPorts, 4) ports count; their Port-Addresses are built from the Net
// and Sub switches and the low nibble of SwIn / SwOut.
ArtNetNode artnet_node_from_reply(const ArtPollReply& reply, std::string_view source_ip);

// "AA:BB:CC:DD:EE:FF"
std::string mac_text(const std::array<std::uint8_t, 6>& mac);

// The nodes a discovery found: one record per `ip_adresse`, in the order the
// addresses first arrived. A later record of the same address adds the
// universes the first lacks (a node with more than four ports answers once
// per group of four) and raises `anzahl_ports` to the longer universe list.
class ArtNetNodeList {
public:
    // True when the node is new to the list (it was appended).
    bool add(ArtNetNode node);
    const std::vector<ArtNetNode>& nodes() const { return nodes_; }
    std::vector<ArtNetNode> take() { return std::move(nodes_); }

private:
    std::vector<ArtNetNode> nodes_;
};

}  // namespace glowmere::protocol
