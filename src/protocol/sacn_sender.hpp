#pragma once

// The sACN output node for one target: a universe sender whose staged
// packets are E1.31 data packets with the component identifier, whose
// socket is shared with every other multicast target of the same interface,
// and whose sequence numbers (one per universe of the target) run 0..255.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/packet_send_status.hpp"
#include "protocol/sacn_packet.hpp"
#include "protocol/target_address.hpp"
#include "protocol/universe_sender.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class SacnSender final : public UniverseSender {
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

    const SacnCid& cid() const { return cid_; }
    const std::string& source_name() const { return source_name_; }
    // The priority of the route that last configured it.
    std::uint8_t priority() const { return priority_; }
    void set_priority(std::uint8_t priority) { priority_ = priority; }
    bool multicast() const { return multicast_; }
    int multicast_ttl() const;  // read back from the socket (tests)

    // Stages one more universe's data packet, with its route's priority, and
    // returns its slot.
    std::size_t stage_universe(std::uint16_t universe, std::uint8_t priority);

    // "sACN send failed: <error>"
    std::string error_text(const PacketSendStatus& status) const;

private:
    SacnCid cid_;
    std::string source_name_;
    std::uint8_t priority_;
    bool multicast_;
};

}  // namespace glowmere::protocol
