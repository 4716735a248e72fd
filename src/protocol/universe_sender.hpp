#pragma once

// What the Art-Net and sACN senders share: one target with its socket
// (through the datagram-socket interface) and destination, the per-universe
// sequence numbers, and one staged packet per universe sent each frame, cut
// into rounds. A protocol names its packet layout, its sequence rule and its
// highest universe, and writes each staged packet's header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "protocol/datagram_socket.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/packet_send_status.hpp"
#include "protocol/send_batch.hpp"
#include "protocol/sequence_counters.hpp"
#include "protocol/staged_universes.hpp"
#include "protocol/target_address.hpp"

namespace glowmere::protocol {

class UniverseSender : public StagedSender {
public:
    // What a protocol names: its packet layout, its sequence rule and its highest universe.
    struct Protocol {
        std::size_t packet_size = 0;
        std::size_t data_offset = 0;
        std::size_t sequence_offset = 0;
        std::uint8_t first_sequence = 0;
        std::uint8_t (*sequence_after)(std::uint8_t sent) = nullptr;
        std::uint16_t max_universe = 0xFFFF;  // a universe above it is staged but never sent (InvalidUniverse)
        bool connects = false;                // connect the socket once resolved, else name the destination each send
    };

    const std::string& target() const { return target_; }
    const std::shared_ptr<DatagramSocket>& socket() const { return socket_; }
    std::uint16_t local_port() const;

    // The sequence number the universe's next packet carries.
    std::uint8_t next_sequence(std::uint16_t universe) const { return sequences_.current(universe); }

    // The universes sent each frame, in order: clear_stage drops them (the
    // sequence numbers stay), the protocol's stage_universe adds one and
    // returns its slot. Staging allocates; channel spans taken before may move.
    void clear_stage() { staged_.clear(); }
    std::size_t staged_count() const { return staged_.size(); }
    // The slot's channel data, filled by the mapping before each frame.
    std::span<std::uint8_t, kDmxChannels> channels(std::size_t slot) { return staged_.channels(slot); }
    // How the slot's packet fared in the last frame.
    PacketSendStatus status(std::size_t slot) const { return staged_.status(slot); }

    void begin_frame() override { staged_.begin_frame(); }
    bool stage_round(SendBatch& batch) override;
    void settle_round(const SendBatch& batch) override;

protected:
    // The channel data a protocol writes its staged packet's header with:
    // the mapping fills the channels before each frame.
    static constexpr std::array<std::uint8_t, kDmxChannels> kNoData{};

    // Resolves the target now (and connects when the protocol does).
    UniverseSender(const Protocol& protocol, const TargetAddress& target, std::shared_ptr<DatagramSocket> socket,
                   std::shared_ptr<platform::Clock> clock);

    // Stages a zeroed packet for `universe` and returns its slot; the
    // protocol writes the header into packet(slot).
    std::size_t add_universe(std::uint16_t universe);
    std::span<std::uint8_t> packet(std::size_t slot) { return staged_.packet(slot); }
    bool connected_to_target() const { return connected_; }

    // `prefix` and why the packet failed: the resolve error or the socket's.
    std::string send_error_text(std::string_view prefix, const PacketSendStatus& status) const;

private:
    // Resolves again (throttled by the endpoint), connecting when the protocol does.
    void resolve();

    Protocol protocol_;
    std::string target_;
    std::shared_ptr<DatagramSocket> socket_;
    Endpoint endpoint_;
    bool connected_ = false;
    SequenceCounters sequences_;
    StagedUniverses staged_;
};

}  // namespace glowmere::protocol
