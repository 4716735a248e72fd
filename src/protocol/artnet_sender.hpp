#pragma once

// The Art-Net output node for one target: owns its socket (through the
// datagram-socket interface), the per-universe sequence numbers and the
// packet buffer.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "protocol/artnet_packet.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/target_address.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class ArtNetSender {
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

    const std::string& target() const { return target_; }
    bool connected() const { return connected_; }
    std::uint16_t local_port() const;

    // The sequence number the universe's next packet carries (1 when new).
    std::uint8_t next_sequence(std::uint16_t universe) const { return sequences_.current(universe); }
    void prepare_universe(std::uint16_t universe) { sequences_.prepare(universe); }

    // Builds and sends one ArtDmx packet; advances the universe's sequence
    // only on success.
    SendStatus send_universe(std::uint16_t universe, std::span<const std::uint8_t, 512> data);

    // "Art-Net send failed: <error>" or the invalid-universe text.
    std::string error_text(const SendStatus& status, std::uint16_t universe) const;

private:
    void refresh_endpoint();

    std::string target_;
    std::unique_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;
    bool connected_ = false;
    SequenceCounters sequences_{1};
    ArtDmxPacket packet_{};
};

}  // namespace glowmere::protocol
