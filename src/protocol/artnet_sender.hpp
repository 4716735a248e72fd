#pragma once

// The Art-Net output node for one target: owns the UDP socket, the
// per-universe sequence numbers and the packet buffer.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "protocol/artnet_packet.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/target_address.hpp"
#include "protocol/udp_socket.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class ArtNetSender {
public:
    // Binds to "<interface>:0" (or 0.0.0.0:0), enables broadcast, goes
    // non-blocking and connects to the target. A failed bind/option step is an
    // error with that step's text; a failed connect only logs a WARN (target
    // "artnet") and the sender sends unconnected.
    static util::Result<std::unique_ptr<ArtNetSender>> create(
        const TargetAddress& target, const std::optional<std::string>& network_interface);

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
    ArtNetSender(std::string target, std::string host, std::uint16_t port, UdpSocket socket);
    void try_resolve();

    std::string target_;
    std::string host_;
    std::uint16_t port_;
    bool numeric_host_;  // a dotted quad never resolves differently
    UdpSocket socket_;
    bool connected_ = false;
    std::optional<sockaddr_in> address_;  // for unconnected sends
    std::string resolve_error_;
    std::chrono::steady_clock::time_point last_resolve_{};
    SequenceCounters sequences_{1};
    ArtDmxPacket packet_{};
};

}  // namespace glowmere::protocol
