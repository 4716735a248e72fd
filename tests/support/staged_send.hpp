#pragma once

// One packet through a sender's frame path, for tests of a single send: the
// sender stages just that universe (or output), the data is filled in and
// the frame goes out in a batch of its own, as the output step sends a frame
// with one route. Sequence numbers carry over between calls.

#include <algorithm>
#include <cstdint>
#include <span>

#include "protocol/artnet_sender.hpp"
#include "protocol/sacn_sender.hpp"
#include "protocol/send_batch.hpp"
#include "protocol/tpm2net_sender.hpp"

namespace glowmere::testing {

inline void send_staged_frame(protocol::StagedSender& sender) {
    protocol::SendBatch batch;
    protocol::StagedSender* one = &sender;
    protocol::send_staged(std::span(&one, 1), batch);
}

inline protocol::PacketSendStatus send_universe(protocol::ArtNetSender& sender, std::uint16_t universe,
                                                std::span<const std::uint8_t, 512> data) {
    sender.clear_stage();
    const std::size_t slot = sender.stage_universe(universe);
    std::copy(data.begin(), data.end(), sender.channels(slot).begin());
    send_staged_frame(sender);
    return sender.status(slot);
}

inline protocol::PacketSendStatus send_universe(protocol::SacnSender& sender, std::uint16_t universe,
                                                std::uint8_t priority, std::span<const std::uint8_t, 512> data) {
    sender.clear_stage();
    const std::size_t slot = sender.stage_universe(universe, priority);
    std::copy(data.begin(), data.end(), sender.channels(slot).begin());
    send_staged_frame(sender);
    return sender.status(slot);
}

inline protocol::PacketSendStatus send_payload(protocol::Tpm2NetSender& sender, std::span<const std::uint8_t> payload) {
    sender.clear_stage();
    const std::size_t slot = sender.stage_output(payload.size());
    sender.payload(slot).assign(payload.begin(), payload.end());
    send_staged_frame(sender);
    return sender.status(slot);
}

}  // namespace glowmere::testing
