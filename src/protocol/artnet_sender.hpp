#pragma once

// The Art-Net output node for one target: a universe sender whose staged
// packets are ArtDmx, whose socket is connected to the target once it
// resolves, and whose sequence numbers run 1..255.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "protocol/artnet_packet.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/packet_send_status.hpp"
#include "protocol/target_address.hpp"
#include "protocol/universe_sender.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class ArtNetSender final : public UniverseSender {
public:
    // Binds a UDP socket to "<interface>:0" (or 0.0.0.0:0), enables broadcast,
    // goes non-blocking and connects to the target. A failed bind/option step
    // is an error with that step's text; a failed connect only logs a WARN
    // (target "artnet") and the sender sends unconnected.
    static util::Result<std::unique_ptr<ArtNetSender>> create(
        const TargetAddress& target, const std::optional<std::string>& network_interface,
        std::shared_ptr<platform::Clock> clock = std::make_shared<platform::SystemClock>());

    // Over a socket that is ready to send; resolves and connects as create does.
    ArtNetSender(const TargetAddress& target, std::unique_ptr<DatagramSocket> socket,
                 std::shared_ptr<platform::Clock> clock);

    bool connected() const { return connected_to_target(); }

    // Stages one more universe's ArtDmx packet and returns its slot. A
    // universe above 32767 is staged but never sent (InvalidUniverse).
    std::size_t stage_universe(std::uint16_t universe);

    // "Art-Net send failed: <error>" or the invalid-universe text.
    std::string error_text(const PacketSendStatus& status, std::uint16_t universe) const;
};

}  // namespace glowmere::protocol
