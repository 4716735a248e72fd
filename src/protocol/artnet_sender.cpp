#include "protocol/artnet_sender.hpp"

#include <arpa/inet.h>

#include "protocol/resolve_throttle.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {

ArtNetSender::ArtNetSender(std::string target, std::string host, std::uint16_t port, UdpSocket socket)
    : target_(std::move(target)),
      host_(std::move(host)),
      port_(port),
      numeric_host_(parse_ipv4(host_, 0).ok()),
      socket_(std::move(socket)) {}

util::Result<std::unique_ptr<ArtNetSender>> ArtNetSender::create(
    const TargetAddress& target, const std::optional<std::string>& network_interface) {
    const std::string bind_text = network_interface ? *network_interface + ":0" : "0.0.0.0:0";
    auto bind_address = parse_ipv4(network_interface.value_or("0.0.0.0"), 0);
    if (!bind_address) return util::Err("Socket bind to '" + bind_text + "' failed: " + bind_address.error());
    auto socket = UdpSocket::open();
    if (!socket) return util::Err("Socket bind to '" + bind_text + "' failed: " + socket.error());
    if (auto s = socket->bind(*bind_address); !s)
        return util::Err("Socket bind to '" + bind_text + "' failed: " + s.error());
    if (auto s = socket->set_broadcast(true); !s) return util::Err("Broadcast activation failed: " + s.error());
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Setting non-blocking failed: " + s.error());

    std::unique_ptr<ArtNetSender> sender(
        new ArtNetSender(target.key(), target.host, target.port, std::move(socket).value()));
    auto address = resolve_ipv4(target.host, target.port);
    sender->last_resolve_ = std::chrono::steady_clock::now();
    if (address) {
        sender->address_ = *address;
        sender->connected_ = static_cast<bool>(sender->socket_.connect(*address));
    } else {
        sender->resolve_error_ = address.error();
    }
    if (!sender->connected_)
        log::warn("artnet", "Art-Net connect() to '{}' failed; falling back to send_to()", sender->target_);
    return sender;
}

std::uint16_t ArtNetSender::local_port() const { return ntohs(socket_.local_address().sin_port); }

void ArtNetSender::try_resolve() {
    if (numeric_host_ && address_) return;  // nothing a lookup could change
    if (!reresolve_due(last_resolve_)) return;
    auto address = resolve_ipv4(host_, port_);
    if (!address) {
        resolve_error_ = address.error();
        return;
    }
    address_ = *address;
    connected_ = static_cast<bool>(socket_.connect(*address));
}

SendStatus ArtNetSender::send_universe(std::uint16_t universe, std::span<const std::uint8_t, 512> data) {
    if (universe > kArtNetMaxPortAddress) return {SendFailure::InvalidUniverse, 0};
    const std::uint8_t sequence = sequences_.current(universe);
    (void)write_artdmx_packet(universe, sequence, data, packet_);  // cannot fail for a valid universe

    if (!connected_ && !address_) try_resolve();
    SendStatus status;
    if (connected_) {
        if (const int e = socket_.send(packet_); e != 0) status = {SendFailure::Socket, e};
    } else if (address_) {
        if (const int e = socket_.send_to(packet_, *address_); e != 0) status = {SendFailure::Socket, e};
    } else {
        status = {SendFailure::Unresolved, 0};
    }
    if (!status) {
        if (status.failure == SendFailure::Socket) try_resolve();
        return status;
    }
    sequences_.set(universe, next_artnet_sequence(sequence));
    return status;
}

std::string ArtNetSender::error_text(const SendStatus& status, std::uint16_t universe) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::InvalidUniverse: return invalid_universe_error(universe);
        case SendFailure::Unresolved: return "Art-Net send failed: " + resolve_error_;
        default: return "Art-Net send failed: " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
