/*
 * Puts one target's packets into a batch a round at a time, then feeds the outcome back.
 * stage_round runs first and stamps each packet with its universe's current sequence number;
 * settle_round then supplies the callback that stores the number to follow. Both can reach
 * resolve, which refreshes the endpoint's address and, for protocols that ask for it, connects the
 * socket.
 */
#include "protocol/universe_sender.hpp"

#include <arpa/inet.h>

#include "protocol/udp_socket.hpp"

namespace glowmere::protocol {

UniverseSender::UniverseSender(const Protocol& protocol, const TargetAddress& target,
                               std::shared_ptr<DatagramSocket> socket, std::shared_ptr<platform::Clock> clock)
    : protocol_(protocol),
      target_(target.key()),
      socket_(std::move(socket)),
      endpoint_(target, std::move(clock)),
      sequences_(protocol.first_sequence),
      staged_(protocol.packet_size, protocol.data_offset, protocol.sequence_offset) {
    resolve();
}

std::uint16_t UniverseSender::local_port() const { return ntohs(socket_->local_address().sin_port); }

void UniverseSender::resolve() {
    // A failed connect is not fatal: connected_ stays false while the address is known, so
    // stage_round names the destination on each datagram instead.
    if (endpoint_.refresh() && protocol_.connects)
        connected_ = static_cast<bool>(socket_->connect(*endpoint_.address()));
}

std::size_t UniverseSender::add_universe(std::uint16_t universe) {
    sequences_.prepare(universe);
    return staged_.add(universe);
}

bool UniverseSender::stage_round(SendBatch& batch) {
    const auto round = staged_.next_round();
    auto& slots = staged_.round_slots();
    slots.clear();
    // The batch may already hold datagrams, so the round remembers the index where its own begin.
    staged_.round_first_in_batch = batch.size();
    if (round.first == round.end) return false;

    if (!connected_ && !endpoint_.address()) resolve();
    const auto& address = endpoint_.address();
    const bool resolved = connected_ || address;
    const sockaddr_in* to = connected_ || !address ? nullptr : &*address;  // connected: the socket knows where
    for (std::size_t slot = round.first; slot < round.end; ++slot) {
        const std::uint16_t universe = staged_.universe(slot);
        // A skipped slot gets its status here and enters neither the batch nor slots, which keeps
        // those two in the same order.
        if (universe > protocol_.max_universe) {
            staged_.set_status(slot, {SendFailure::InvalidUniverse, 0});
            continue;
        }
        if (!resolved) {
            staged_.set_status(slot, {SendFailure::Unresolved, 0});
            continue;
        }
        staged_.set_sequence(slot, sequences_.current(universe));
        batch.add(*socket_, staged_.packet(slot), to);
        slots.push_back(slot);
    }
    return !staged_.frame_done();
}

void UniverseSender::settle_round(const SendBatch& batch) {
    staged_.settle_round(
        batch, [this] { resolve(); },
        [this](std::uint16_t universe, std::uint8_t sent) {
            // The next number follows from the one that was sent, not from the counter's present
            // value.
            sequences_.set(universe, protocol_.sequence_after(sent));
        });
}

std::string UniverseSender::send_error_text(std::string_view prefix, const PacketSendStatus& status) const {
    if (status.failure == SendFailure::Unresolved) return std::string(prefix) + endpoint_.error();
    return std::string(prefix) + os_error_text(status.os_error);
}

}  // namespace glowmere::protocol
