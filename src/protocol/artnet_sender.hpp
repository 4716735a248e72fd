#pragma once

// The Art-Net output node for one target: owns its socket (through the
// datagram-socket interface), its destination, the per-universe sequence
// numbers and one staged ArtDmx packet per universe it sends each frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.hpp"
#include "protocol/artnet_packet.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/send_batch.hpp"
#include "protocol/send_status.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/staged_universes.hpp"
#include "protocol/target_address.hpp"
#include "util/result.hpp"

namespace glowmere::protocol {

class ArtNetSender final : public StagedSender {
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
    DatagramSocket& socket() { return *socket_; }

    // The sequence number the universe's next packet carries (1 when new).
    std::uint8_t next_sequence(std::uint16_t universe) const { return sequences_.current(universe); }

    // The universes sent each frame, in order: clear_stage drops them (the
    // sequence numbers stay), stage_universe writes one more packet's header
    // and returns its slot. A universe above 32767 is staged but never sent
    // (InvalidUniverse). Allocates; channel spans taken before may move.
    void clear_stage() { staged_.clear(); }
    std::size_t stage_universe(std::uint16_t universe);
    std::size_t staged_count() const { return staged_.size(); }
    // The slot's channel data, filled by the mapping before each frame.
    std::span<std::uint8_t, kDmxChannels> channels(std::size_t slot) { return staged_.channels(slot); }
    // How the slot's packet fared in the last frame.
    SendStatus status(std::size_t slot) const { return staged_.status(slot); }

    void begin_frame() override { staged_.begin_frame(); }
    bool stage_round(SendBatch& batch) override;
    void settle_round(const SendBatch& batch) override;

    // "Art-Net send failed: <error>" or the invalid-universe text.
    std::string error_text(const SendStatus& status, std::uint16_t universe) const;

private:
    void refresh_endpoint();

    std::string target_;
    std::unique_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;
    bool connected_ = false;
    SequenceCounters sequences_{1};
    StagedUniverses staged_{kArtDmxPacketSize, kArtDmxHeaderSize, kArtDmxSequenceOffset};
};

}  // namespace glowmere::protocol
