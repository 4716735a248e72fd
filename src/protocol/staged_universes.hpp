#pragma once

// The staged packets of a DMX sender (Art-Net, sACN): one packet per staged
// universe, written once and kept, so a frame only fills the channel data
// and the sequence byte. It also cuts a frame into rounds: a universe staged
// twice (two routes to one target and universe) waits for the next round,
// because its sequence number depends on how the packet before it fared.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/send_batch.hpp"
#include "protocol/packet_send_status.hpp"

namespace glowmere::protocol {

inline constexpr std::size_t kDmxChannels = 512;

class StagedUniverses {
public:
    StagedUniverses(std::size_t packet_size, std::size_t data_offset, std::size_t sequence_offset)
        : packet_size_(packet_size), data_offset_(data_offset), sequence_offset_(sequence_offset) {}

    // Drops every staged packet.
    void clear();
    // Stages a zeroed packet for `universe` and returns its slot; the sender
    // writes the header. Spans of earlier slots may move. Allocates.
    std::size_t add(std::uint16_t universe);
    std::size_t size() const { return universes_.size(); }

    std::uint16_t universe(std::size_t slot) const { return universes_[slot]; }
    std::span<std::uint8_t> packet(std::size_t slot) { return {packets_.data() + slot * packet_size_, packet_size_}; }
    std::span<std::uint8_t, kDmxChannels> channels(std::size_t slot) {
        return std::span<std::uint8_t, kDmxChannels>(packets_.data() + slot * packet_size_ + data_offset_,
                                                     kDmxChannels);
    }
    std::span<const std::uint8_t, kDmxChannels> channels(std::size_t slot) const {
        return std::span<const std::uint8_t, kDmxChannels>(packets_.data() + slot * packet_size_ + data_offset_,
                                                           kDmxChannels);
    }
    std::uint8_t sequence(std::size_t slot) const { return packets_[slot * packet_size_ + sequence_offset_]; }
    void set_sequence(std::size_t slot, std::uint8_t sequence) {
        packets_[slot * packet_size_ + sequence_offset_] = sequence;
    }

    PacketSendStatus status(std::size_t slot) const { return statuses_[slot]; }
    void set_status(std::size_t slot, PacketSendStatus status) { statuses_[slot] = status; }

    // Frame and rounds: begin_frame clears the statuses; next_round hands out
    // the slots of the next round, [first, end), empty when the frame is done.
    void begin_frame();
    struct Round {
        std::size_t first = 0, end = 0;
    };
    Round next_round();
    bool frame_done() const { return next_ >= universes_.size(); }

    // The slots put into a batch this round, in order, and where the first went.
    std::vector<std::size_t>& round_slots() { return round_slots_; }
    const std::vector<std::size_t>& round_slots() const { return round_slots_; }
    std::size_t round_first_in_batch = 0;

    // Once the batch went out: a slot whose datagram failed takes the socket's
    // error and `on_failure()` runs (the sender resolves its destination
    // again); for a slot that left, `on_sent(universe, sequence)` gets the
    // sequence number its packet carried.
    template <class OnFailure, class OnSent>
    void settle_round(const SendBatch& batch, OnFailure on_failure, OnSent on_sent) {
        for (std::size_t k = 0; k < round_slots_.size(); ++k) {
            const std::size_t slot = round_slots_[k];
            if (const int error = batch.error(round_first_in_batch + k); error != 0) {
                set_status(slot, {SendFailure::Socket, error});
                on_failure();
            } else {
                on_sent(universe(slot), sequence(slot));
            }
        }
    }

private:
    std::size_t packet_size_;
    std::size_t data_offset_;
    std::size_t sequence_offset_;
    std::vector<std::uint8_t> packets_;  // one packet per slot, packet_size_ apart
    std::vector<std::uint16_t> universes_;
    std::vector<PacketSendStatus> statuses_;
    std::vector<bool> opens_round_;               // the slot's universe is already in the round before it
    std::vector<std::uint16_t> round_universes_;  // while staging: the universes of the last round, sorted
    std::vector<std::size_t> round_slots_;
    std::size_t next_ = 0;
};

}  // namespace glowmere::protocol
