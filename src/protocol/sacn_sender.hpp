#pragma once

// The sACN output node for one target: its socket (shared with every other
// multicast target of the same interface), the component identifier and the
// sequence numbers (one per universe of the target).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/sacn_packet.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/target_address.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class SacnSender {
public:
    // Opens, sets SO_REUSEADDR, binds to "<interface>:0" (or 0.0.0.0:0), sets
    // the multicast interface and TTL 16 for a multicast target, and goes
    // non-blocking. Errors carry the failing step's text. A multicast target
    // given `multicast_socket` (made by an earlier multicast sender on the same
    // interface) sends through it instead: one descriptor for every universe.
    static util::Result<std::unique_ptr<SacnSender>> create(
        const TargetAddress& target, std::uint8_t priority, const std::optional<std::string>& network_interface,
        std::shared_ptr<platform::Clock> clock = std::make_shared<platform::SystemClock>(),
        std::shared_ptr<DatagramSocket> multicast_socket = nullptr);

    // Over a socket that is ready to send.
    SacnSender(const TargetAddress& target, std::uint8_t priority, std::shared_ptr<DatagramSocket> socket,
               std::shared_ptr<platform::Clock> clock);

    const std::string& target() const { return target_; }
    const SacnCid& cid() const { return cid_; }
    const std::string& source_name() const { return source_name_; }
    // The priority of the route that last configured it.
    std::uint8_t priority() const { return priority_; }
    void set_priority(std::uint8_t priority) { priority_ = priority; }
    bool multicast() const { return multicast_; }
    const std::shared_ptr<DatagramSocket>& socket() const { return socket_; }
    std::uint16_t local_port() const;
    int multicast_ttl() const;  // read back from the socket (tests)

    std::uint8_t next_sequence(std::uint16_t universe) const { return sequences_.current(universe); }
    void prepare_universe(std::uint16_t universe) { sequences_.prepare(universe); }

    // Sends one data packet with the route's priority; the universe's
    // sequence grows (255 wraps to 0) only on success.
    SendStatus send_universe(std::uint16_t universe, std::uint8_t priority,
                             std::span<const std::uint8_t, 512> data);

    // The batch form of send_universe, as for the Art-Net sender: begin_frame,
    // packets with next_sequence sent to destination() through the socket,
    // then settle for each; the sender does not change in between.
    void begin_frame();
    // The target's address, or null while it has none (Unresolved).
    const sockaddr_in* destination() const;
    void settle(std::uint16_t universe, std::uint8_t sequence, const SendStatus& status);

    // "sACN send failed: <error>"
    std::string error_text(const SendStatus& status) const;

private:
    std::string target_;
    SacnCid cid_;
    std::string source_name_;
    std::uint8_t priority_;
    bool multicast_;
    std::shared_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;
    SequenceCounters sequences_{0};
    SacnPacket packet_{};
};

}  // namespace glowmere::protocol
