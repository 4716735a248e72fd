#include "protocol/artnet_sender.hpp"

#include <arpa/inet.h>

#include "protocol/udp_socket.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {

util::Result<std::unique_ptr<ArtNetSender>> ArtNetSender::create(
    const TargetAddress& target, const std::optional<std::string>& network_interface,
    std::shared_ptr<platform::Clock> clock) {
    const std::string bind_text = network_interface ? *network_interface + ":0" : "0.0.0.0:0";
    auto bind_address = parse_ipv4(network_interface.value_or("0.0.0.0"), 0);
    if (!bind_address) return util::Err("Socket bind to '" + bind_text + "' failed: " + bind_address.error());
    auto socket = UdpSocket::open();
    if (!socket) return util::Err("Socket bind to '" + bind_text + "' failed: " + socket.error());
    if (auto s = socket->bind(*bind_address); !s)
        return util::Err("Socket bind to '" + bind_text + "' failed: " + s.error());
    if (auto s = socket->set_broadcast(true); !s) return util::Err("Broadcast activation failed: " + s.error());
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Setting non-blocking failed: " + s.error());
    return std::make_unique<ArtNetSender>(target, std::make_unique<UdpSocket>(std::move(socket).value()),
                                          std::move(clock));
}

ArtNetSender::ArtNetSender(const TargetAddress& target, std::unique_ptr<DatagramSocket> socket,
                           std::shared_ptr<platform::Clock> clock)
    : target_(target.key()), socket_(std::move(socket)), endpoint_(target, std::move(clock)) {
    if (endpoint_.resolve_now()) connected_ = static_cast<bool>(socket_->connect(*endpoint_.address()));
    if (!connected_) log::warn("artnet", "Art-Net connect() to '{}' failed; falling back to send_to()", target_);
}

std::uint16_t ArtNetSender::local_port() const { return ntohs(socket_->local_address().sin_port); }

void ArtNetSender::refresh_endpoint() {
    if (endpoint_.refresh()) connected_ = static_cast<bool>(socket_->connect(*endpoint_.address()));
}

SendStatus ArtNetSender::send_universe(std::uint16_t universe, std::span<const std::uint8_t, 512> data) {
    if (universe > kArtNetMaxPortAddress) return {SendFailure::InvalidUniverse, 0};
    const std::uint8_t sequence = sequences_.current(universe);
    (void)write_artdmx_packet(universe, sequence, data, packet_);  // cannot fail for a valid universe

    if (!connected_ && !endpoint_.address()) refresh_endpoint();
    SendStatus status;
    if (connected_) {
        if (const int e = socket_->send(packet_); e != 0) status = {SendFailure::Socket, e};
    } else if (const auto& address = endpoint_.address()) {
        if (const int e = socket_->send_to(packet_, *address); e != 0) status = {SendFailure::Socket, e};
    } else {
        status = {SendFailure::Unresolved, 0};
    }
    if (!status) {
        if (status.failure == SendFailure::Socket) refresh_endpoint();
        return status;
    }
    sequences_.set(universe, next_artnet_sequence(sequence));
    return status;
}

void ArtNetSender::begin_frame() {
    if (!connected_ && !endpoint_.address()) refresh_endpoint();
}

std::optional<const sockaddr_in*> ArtNetSender::destination() const {
    if (connected_) return nullptr;
    if (const auto& address = endpoint_.address()) return &*address;
    return std::nullopt;
}

void ArtNetSender::settle(std::uint16_t universe, std::uint8_t sequence, const SendStatus& status) {
    if (status) sequences_.set(universe, next_artnet_sequence(sequence));
    else if (status.failure == SendFailure::Socket) refresh_endpoint();
}

std::string ArtNetSender::error_text(const SendStatus& status, std::uint16_t universe) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::InvalidUniverse: return invalid_universe_error(universe);
        case SendFailure::Unresolved: return "Art-Net send failed: " + endpoint_.error();
        default: return "Art-Net send failed: " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
