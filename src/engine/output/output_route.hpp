#pragma once

// One route of the router's list: a plan entry, the sender found for its
// target at configuration time (null: none could be made) and where the
// mapping writes its bytes, so a frame does no lookups. One type per
// protocol in a closed variant.

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "engine/output/output_config.hpp"
#include "protocol/artnet_sender.hpp"
#include "protocol/sacn_sender.hpp"
#include "protocol/udp_protocol.hpp"

namespace glowmere::engine {

struct ArtNetRoute {
    const ArtNetUniverse* plan = nullptr;
    protocol::ArtNetSender* sender = nullptr;
    std::size_t slot = 0;              // the sender's staged packet
    std::uint8_t* channels = nullptr;  // its 512 channel bytes, or the router's own without a sender
};

struct UdpRoute {
    const UdpOutput* plan = nullptr;
    protocol::UdpProtocolSender* sender = nullptr;
    std::size_t slot = 0;
    std::vector<std::uint8_t>* payload = nullptr;  // the sender's staged payload, or the router's own
};

struct SacnRoute {
    const SacnUniverse* plan = nullptr;
    protocol::SacnSender* sender = nullptr;
    std::size_t slot = 0;
    std::uint8_t* channels = nullptr;
};

using OutputRoute = std::variant<ArtNetRoute, UdpRoute, SacnRoute>;

// Writes the route's bytes for this frame from `pixels`: a universe's 512
// channels (zeroed first), a TPM2.net output's payload. Allocation-free once
// the payload has its staged capacity.
void map_route(ArtNetRoute& route, std::span<const LinRgba> pixels);
void map_route(UdpRoute& route, std::span<const LinRgba> pixels);
void map_route(SacnRoute& route, std::span<const LinRgba> pixels);

// Logs how the route's packet failed in the last frame, if it did, as the
// render loop: an Art-Net or sACN failure as an error, a TPM2.net one (or a
// TPM2.net route without a sender) as a warning. Routes without a sender of
// the other protocols stay silent: their sender's creation was logged.
void log_send_failure(const ArtNetRoute& route);
void log_send_failure(const UdpRoute& route);
void log_send_failure(const SacnRoute& route);

}  // namespace glowmere::engine
