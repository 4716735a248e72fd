#include "protocol/sacn_sender.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include "protocol/resolve_throttle.hpp"

namespace glowmere::protocol {

SacnSender::SacnSender(std::string target, std::string host, std::uint16_t port, std::uint8_t priority,
                       bool multicast, UdpSocket socket)
    : target_(std::move(target)),
      host_(std::move(host)),
      port_(port),
      numeric_host_(parse_ipv4(host_, 0).ok()),
      cid_(derive_sacn_cid()),
      source_name_(kSacnSourceName),
      priority_(priority),
      multicast_(multicast),
      socket_(std::move(socket)) {}

util::Result<std::unique_ptr<SacnSender>> SacnSender::create(
    const TargetAddress& target, std::uint8_t priority, const std::optional<std::string>& network_interface) {
    auto opened = UdpSocket::open();
    if (!opened) return util::Err("sACN socket creation failed: " + opened.error());
    UdpSocket socket = std::move(opened).value();
    if (auto s = socket.set_reuse_address(true); !s) return util::Err("sACN SO_REUSEADDR failed: " + s.error());

    std::string bind_text = "0.0.0.0:0";
    sockaddr_in bind_address{};
    bind_address.sin_family = AF_INET;
    if (network_interface) {
        bind_text = *network_interface + ":0";
        auto parsed = parse_ipv4(*network_interface, 0);
        if (!parsed) return util::Err("Invalid bind address '" + bind_text + "': " + parsed.error());
        bind_address = *parsed;
    }
    if (auto s = socket.bind(bind_address); !s)
        return util::Err("sACN socket bind to '" + bind_text + "' failed: " + s.error());

    const bool multicast = is_multicast_host(target.host);
    if (multicast) {
        in_addr interface_address{};  // 0.0.0.0: the system's choice
        if (network_interface) {
            auto parsed = parse_ipv4(*network_interface, 0);
            if (!parsed)
                return util::Err("Invalid multicast interface '" + *network_interface + "': " + parsed.error());
            interface_address = parsed->sin_addr;
        }
        if (auto s = socket.set_multicast_interface(interface_address); !s)
            return util::Err("sACN multicast interface failed: " + s.error());
        if (auto s = socket.set_multicast_ttl(16); !s) return util::Err("sACN multicast TTL failed: " + s.error());
    }
    if (auto s = socket.set_non_blocking(); !s) return util::Err("Setting non-blocking failed: " + s.error());

    std::unique_ptr<SacnSender> sender(
        new SacnSender(target.key(), target.host, target.port, priority, multicast, std::move(socket)));
    sender->try_resolve();
    return sender;
}

std::uint16_t SacnSender::local_port() const { return ntohs(socket_.local_address().sin_port); }

int SacnSender::multicast_ttl() const {
    int ttl = 0;
    socklen_t length = sizeof(ttl);
    getsockopt(socket_.fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &length);
    return ttl;
}

void SacnSender::try_resolve() {
    if (address_ && numeric_host_) return;  // numeric: nothing to redo
    if (!reresolve_due(last_resolve_)) return;
    auto address = resolve_ipv4(host_, port_);
    if (address) address_ = *address;
    else resolve_error_ = address.error();
}

SendStatus SacnSender::send_universe(std::uint16_t universe, std::uint8_t priority,
                                     std::span<const std::uint8_t, 512> data) {
    if (!address_) try_resolve();
    if (!address_) return {SendFailure::Unresolved, 0};
    const std::uint8_t sequence = sequences_.current(universe);
    write_sacn_packet(cid_, source_name_, priority, sequence, universe, data, packet_);
    if (const int e = socket_.send_to(packet_, *address_); e != 0) {
        try_resolve();
        return {SendFailure::Socket, e};
    }
    sequences_.set(universe, static_cast<std::uint8_t>(sequence + 1));  // 255 wraps to 0
    return {};
}

std::string SacnSender::error_text(const SendStatus& status) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::Unresolved: return "sACN send failed: " + resolve_error_;
        default: return "sACN send failed: " + os_error_text(status.os_error);
    }
}

}  // namespace glowmere::protocol
