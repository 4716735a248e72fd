/*
 * Sends one payload at a time to a single target, with no batch: send checks the protocol, makes
 * sure of an address, builds the packet in a reused buffer and gives it to the socket, so the
 * outcome is known on return. Failures come back as a SendStatus, which error_text turns into
 * words. For an unresolved target it reads the endpoint's error at the time of the call, so a
 * later send may change that text.
 */
#include "protocol/udp_protocol.hpp"

#include <arpa/inet.h>

#include "protocol/target_address.hpp"
#include "protocol/tpm2net_packet.hpp"
#include "protocol/udp_socket.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {

util::Result<std::unique_ptr<UdpProtocolSender>> UdpProtocolSender::create(const std::string& target,
                                                                           OutputProtocol protocol,
                                                                           std::shared_ptr<platform::Clock> clock) {
    auto opened = UdpSocket::open();
    if (!opened) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + opened.error());
    auto socket = std::make_unique<UdpSocket>(std::move(opened).value());
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (auto s = socket->bind(any); !s) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + s.error());
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Failed to set UDP non-blocking: " + s.error());

    auto sender = std::make_unique<UdpProtocolSender>(target, protocol, std::move(socket), std::move(clock));
    log::info("udp_protocol", "UDP protocol sender created: {} (protocol: {})", target,
              output_protocol_name(protocol));
    return sender;
}

UdpProtocolSender::UdpProtocolSender(const std::string& target, OutputProtocol protocol,
                                     std::unique_ptr<DatagramSocket> socket, std::shared_ptr<platform::Clock> clock)
    : target_(target),
      protocol_(protocol),
      socket_(std::move(socket)),
      endpoint_(split_target_key(target, 0), std::move(clock), /*port_required=*/true) {
    // A target that does not resolve still yields a sender; send tries again while the address is
    // missing.
    endpoint_.refresh();
}

std::uint16_t UdpProtocolSender::local_port() const { return ntohs(socket_->local_address().sin_port); }

SendStatus UdpProtocolSender::send(std::span<const std::uint8_t> payload) {
    // Checked first, so an unsupported protocol touches neither endpoint nor socket; create
    // accepts any protocol, and the failure shows only here.
    if (protocol_ != OutputProtocol::Tpm2) return {SendFailure::UnsupportedProtocol, 0};
    if (!endpoint_.address()) endpoint_.refresh();
    const auto& address = endpoint_.address();
    if (!address) return {SendFailure::Unresolved, 0};
    // Sized exactly before writing, because the result of write_tpm2net_packet is not looked at
    // and a short buffer would go out without the frame; 512 payload bytes make 518.
    packet_.resize(kTpm2NetHeaderSize + payload.size());  // keeps its capacity between frames
    write_tpm2net_packet(payload, packet_);
    if (const int e = socket_->send_to(packet_, *address); e != 0) {
        endpoint_.refresh();
        return {SendFailure::Socket, e};
    }
    return {};
}

std::string UdpProtocolSender::error_text(const SendStatus& status) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::UnsupportedProtocol:
            return "Protokoll " + std::string(output_protocol_name(protocol_)) + " wird ueber UDP nicht unterstuetzt";
        case SendFailure::Unresolved: return "UDP Send fehlgeschlagen (" + target_ + "): " + endpoint_.error();
        default: return "UDP Send fehlgeschlagen (" + target_ + "): " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
