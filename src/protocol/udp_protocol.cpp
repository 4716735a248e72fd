#include "protocol/udp_protocol.hpp"

#include <arpa/inet.h>

#include "protocol/resolve_throttle.hpp"
#include "protocol/target_address.hpp"
#include "protocol/tpm2net_packet.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {

UdpProtocolSender::UdpProtocolSender(std::string target, OutputProtocol protocol, UdpSocket socket)
    : target_(std::move(target)),
      host_port_(split_target_key(target_, 0)),
      numeric_host_(parse_ipv4(host_port_.host, 0).ok()),
      protocol_(protocol),
      socket_(std::move(socket)) {}

util::Result<std::unique_ptr<UdpProtocolSender>> UdpProtocolSender::create(const std::string& target,
                                                                           OutputProtocol protocol) {
    auto opened = UdpSocket::open();
    if (!opened) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + opened.error());
    UdpSocket socket = std::move(opened).value();
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (auto s = socket.bind(any); !s) return util::Err("UDP Socket oeffnen fehlgeschlagen: " + s.error());
    if (auto s = socket.set_non_blocking(); !s) return util::Err("Failed to set UDP non-blocking: " + s.error());

    std::unique_ptr<UdpProtocolSender> sender(new UdpProtocolSender(target, protocol, std::move(socket)));
    sender->try_resolve();
    log::info("udp_protocol", "UDP protocol sender created: {} (protocol: {})", target,
              output_protocol_name(protocol));
    return sender;
}

std::uint16_t UdpProtocolSender::local_port() const { return ntohs(socket_.local_address().sin_port); }

void UdpProtocolSender::try_resolve() {
    if (address_ && numeric_host_) return;
    if (!reresolve_due(last_resolve_)) return;
    if (!host_port_.port_given) {
        resolve_error_ = "invalid socket address";  // a TPM2.net target needs its port
        return;
    }
    auto address = resolve_ipv4(host_port_.host, host_port_.port);
    if (address) address_ = *address;
    else resolve_error_ = address.error();
}

SendStatus UdpProtocolSender::send(std::span<const std::uint8_t> payload) {
    if (protocol_ != OutputProtocol::Tpm2) return {SendFailure::UnsupportedProtocol, 0};
    if (!address_) try_resolve();
    if (!address_) return {SendFailure::Unresolved, 0};
    packet_.resize(kTpm2NetHeaderSize + payload.size());  // keeps its capacity between frames
    write_tpm2net_packet(payload, packet_);
    if (const int e = socket_.send_to(packet_, *address_); e != 0) {
        try_resolve();
        return {SendFailure::Socket, e};
    }
    return {};
}

std::string UdpProtocolSender::error_text(const SendStatus& status) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::UnsupportedProtocol:
            return "Protokoll " + std::string(output_protocol_name(protocol_)) + " wird ueber UDP nicht unterstuetzt";
        case SendFailure::Unresolved: return "UDP Send fehlgeschlagen (" + target_ + "): " + resolve_error_;
        default: return "UDP Send fehlgeschlagen (" + target_ + "): " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
