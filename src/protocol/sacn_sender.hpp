#pragma once

// The sACN output node for one target: owns the UDP socket, the component
// identifier and the sequence numbers (one per universe of the target).

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "protocol/sacn_packet.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/target_address.hpp"
#include "protocol/udp_socket.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class SacnSender {
public:
    // Opens, sets SO_REUSEADDR, binds to "<interface>:0" (or 0.0.0.0:0), sets
    // the multicast interface and TTL 16 for a multicast target, and goes
    // non-blocking. Errors carry the failing step's text.
    static util::Result<std::unique_ptr<SacnSender>> create(
        const TargetAddress& target, std::uint8_t priority,
        const std::optional<std::string>& network_interface);

    const std::string& target() const { return target_; }
    const SacnCid& cid() const { return cid_; }
    const std::string& source_name() const { return source_name_; }
    std::uint8_t priority() const { return priority_; }  // the priority it was created with
    bool multicast() const { return multicast_; }
    std::uint16_t local_port() const;
    int multicast_ttl() const;  // read back from the socket (tests)

    std::uint8_t next_sequence(std::uint16_t universe) const { return sequences_.current(universe); }
    void prepare_universe(std::uint16_t universe) { sequences_.prepare(universe); }

    // Sends one data packet with the route's priority; the universe's
    // sequence grows (255 wraps to 0) only on success.
    SendStatus send_universe(std::uint16_t universe, std::uint8_t priority,
                             std::span<const std::uint8_t, 512> data);

    // "sACN send failed: <error>"
    std::string error_text(const SendStatus& status) const;

private:
    SacnSender(std::string target, std::string host, std::uint16_t port, std::uint8_t priority,
               bool multicast, UdpSocket socket);
    void try_resolve();

    std::string target_;
    std::string host_;
    std::uint16_t port_;
    bool numeric_host_;  // a dotted quad never resolves differently
    SacnCid cid_;
    std::string source_name_;
    std::uint8_t priority_;
    bool multicast_;
    UdpSocket socket_;
    std::optional<sockaddr_in> address_;
    std::string resolve_error_;
    std::chrono::steady_clock::time_point last_resolve_{};
    SequenceCounters sequences_{0};
    SacnPacket packet_{};
};

}  // namespace glowmere::protocol
