#pragma once

// The sACN output node for one target: its socket (shared with every other
// multicast target of the same interface), its destination, the component
// identifier, the sequence numbers (one per universe of the target) and one
// staged data packet per universe it sends each frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/sacn_packet.hpp"
#include "protocol/send_batch.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/staged_universes.hpp"
#include "protocol/target_address.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class SacnSender final : public StagedSender {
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

    // The universes sent each frame, in order, each with its route's
    // priority: clear_stage drops them (the sequence numbers stay),
    // stage_universe writes one more packet's header and returns its slot.
    // Allocates; channel spans taken before may move.
    void clear_stage() { staged_.clear(); }
    std::size_t stage_universe(std::uint16_t universe, std::uint8_t priority);
    std::size_t staged_count() const { return staged_.size(); }
    // The slot's channel data, filled by the mapping before each frame.
    std::span<std::uint8_t, kDmxChannels> channels(std::size_t slot) { return staged_.channels(slot); }
    // How the slot's packet fared in the last frame.
    SendStatus status(std::size_t slot) const { return staged_.status(slot); }

    void begin_frame() override { staged_.begin_frame(); }
    bool stage_round(SendBatch& batch) override;
    void settle_round(const SendBatch& batch) override;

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
    StagedUniverses staged_{kSacnPacketSize, kSacnDataOffset, kSacnSequenceOffset};
};

}  // namespace glowmere::protocol
