/*
 * Sends each staged output as one datagram to a single target, all through one socket and one
 * endpoint. Payloads are filled before the frame; begin_frame resets the statuses, stage_round
 * builds the packets and puts them into the shared batch, and settle_round reads the errors back
 * after the send. The staged flags and round_first_in_batch_ tie the outputs to their places in
 * the batch, so both must come from the same round.
 */
#include "protocol/tpm2net_sender.hpp"

#include <arpa/inet.h>

#include "protocol/output_protocol.hpp"
#include "protocol/target_address.hpp"
#include "protocol/tpm2net_packet.hpp"
#include "protocol/udp_socket.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {

util::Result<std::unique_ptr<Tpm2NetSender>> Tpm2NetSender::create(const std::string& target,
                                                                   std::shared_ptr<platform::Clock> clock) {
    auto opened = UdpSocket::open();
    if (!opened) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + opened.error());
    auto socket = std::make_unique<UdpSocket>(std::move(opened).value());
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (auto s = socket->bind(any); !s) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + s.error());
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Failed to set UDP non-blocking: " + s.error());

    auto sender = std::make_unique<Tpm2NetSender>(target, std::move(socket), std::move(clock));
    log::info("udp_protocol", "UDP protocol sender created: {} (protocol: {})", target,
              output_protocol_name(OutputProtocol::Tpm2));
    return sender;
}

Tpm2NetSender::Tpm2NetSender(const std::string& target, std::unique_ptr<DatagramSocket> socket,
                             std::shared_ptr<platform::Clock> clock)
    : target_(target),
      socket_(std::move(socket)),
      endpoint_(split_target_key(target, 0), std::move(clock), /*port_required=*/true) {
    // A failed resolve does not fail construction; stage_round tries again while there is no
    // address.
    endpoint_.refresh();
}

std::uint16_t Tpm2NetSender::local_port() const { return ntohs(socket_->local_address().sin_port); }

std::size_t Tpm2NetSender::stage_output(std::size_t payload_capacity) {
    Output output;
    output.payload.reserve(payload_capacity);
    output.packet.reserve(kTpm2NetHeaderSize + payload_capacity);
    outputs_.push_back(std::move(output));
    return outputs_.size() - 1;
}

void Tpm2NetSender::begin_frame() {
    for (auto& output : outputs_) output.status = {};
    frame_staged_ = false;
}

// Every output goes in the first round: a TPM2.net frame carries no sequence.
bool Tpm2NetSender::stage_round(SendBatch& batch) {
    // Other senders may have added datagrams before this one, so the errors of these outputs start
    // at this index.
    round_first_in_batch_ = batch.size();
    // Cleared even when the frame is already staged: send_staged settles this sender in later
    // rounds too, and old flags would make it read the errors of other senders' datagrams.
    for (auto& output : outputs_) output.staged = false;
    if (frame_staged_) return false;
    frame_staged_ = true;
    for (auto& output : outputs_) {
        if (!endpoint_.address()) endpoint_.refresh();
        const auto& address = endpoint_.address();
        if (!address) {
            output.status = {SendFailure::Unresolved, 0};
            continue;
        }
        // Resized before the batch takes its span, since a reallocation afterwards would leave
        // that span dangling.
        output.packet.resize(kTpm2NetHeaderSize + output.payload.size());  // within the staged capacity
        write_tpm2net_packet(output.payload, output.packet);
        batch.add(*socket_, output.packet, &*address);
        output.staged = true;
    }
    return false;
}

void Tpm2NetSender::settle_round(const SendBatch& batch) {
    std::size_t k = round_first_in_batch_;
    for (auto& output : outputs_) {
        if (!output.staged) continue;
        // k moves on for staged outputs only: with first index 4 and the first of three outputs
        // unresolved, the other two read errors 4 and 5.
        if (const int error = batch.error(k++); error != 0) {
            output.status = {SendFailure::Socket, error};
            endpoint_.refresh();
        }
    }
}

std::string Tpm2NetSender::error_text(const PacketSendStatus& status) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::Unresolved: return "UDP Send fehlgeschlagen (" + target_ + "): " + endpoint_.error();
        default: return "UDP Send fehlgeschlagen (" + target_ + "): " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
