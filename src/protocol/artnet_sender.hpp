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

    // The batch form of send_universe, for a caller that builds the packets
    // itself and hands many to the socket at once. Per frame: begin_frame,
    // then each universe's packet carries next_sequence and goes to
    // destination() through socket(); settle takes every outcome. Between
    // begin_frame and the last settle nothing of the sender changes, so the
    // sends may run on other threads.
    void begin_frame();
    // Where the packets go: {nullptr} when connected, the resolved address, or
    // nothing while the target has none (the packet counts as Unresolved).
    std::optional<const sockaddr_in*> destination() const;
    DatagramSocket& socket() { return *socket_; }
    // Advances the universe's sequence after a sent packet; re-resolves after
    // a socket failure, as send_universe does.
    void settle(std::uint16_t universe, std::uint8_t sequence, const SendStatus& status);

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
