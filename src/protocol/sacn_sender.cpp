/*
 * Sets up senders that transmit DMX universes as sACN over UDP. create picks or opens the socket
 * and hands it to the constructor, which passes it on to UniverseSender together with the sACN
 * packet layout. stage_universe then reserves a slot in that base class and writes a complete
 * packet into it. Failures during setup come back as texts naming the step, and later send
 * failures are worded by error_text.
 */
#include "protocol/sacn_sender.hpp"

#include <sys/socket.h>

#include "protocol/udp_socket.hpp"

namespace glowmere::protocol {
namespace {

// Gives the protocol-neutral base class the offsets and the sequence rule of an sACN packet; they
// must agree with what write_sacn_packet lays out.
constexpr UniverseSender::Protocol kSacn{
    .packet_size = kSacnPacketSize,
    .data_offset = kSacnDataOffset,
    .sequence_offset = kSacnSequenceOffset,
    .first_sequence = 0,
    .sequence_after = next_sacn_sequence,
};

util::Result<std::unique_ptr<UdpSocket>> open_sacn_socket(bool multicast,
                                                          const std::optional<std::string>& network_interface) {
    auto opened = UdpSocket::open();
    if (!opened) return util::Err("sACN socket creation failed: " + opened.error());
    auto socket = std::make_unique<UdpSocket>(std::move(opened).value());
    // Has to come before the bind, which is where address reuse is decided.
    if (auto s = socket->set_reuse_address(true); !s) return util::Err("sACN SO_REUSEADDR failed: " + s.error());

    // Used in error texts only and kept in step with bind_address. Port 0 lets the system choose a
    // free source port.
    std::string bind_text = "0.0.0.0:0";
    sockaddr_in bind_address{};
    bind_address.sin_family = AF_INET;
    if (network_interface) {
        bind_text = *network_interface + ":0";
        auto parsed = parse_ipv4(*network_interface, 0);
        if (!parsed) return util::Err("Invalid bind address '" + bind_text + "': " + parsed.error());
        bind_address = *parsed;
    }
    if (auto s = socket->bind(bind_address); !s)
        return util::Err("sACN socket bind to '" + bind_text + "' failed: " + s.error());

    // Binding fixes the source address; the outgoing interface for multicast is a setting of its
    // own, so the same address is applied again here.
    if (multicast) {
        in_addr interface_address{};  // 0.0.0.0: the system's choice
        if (network_interface) {
            auto parsed = parse_ipv4(*network_interface, 0);
            if (!parsed)
                return util::Err("Invalid multicast interface '" + *network_interface + "': " + parsed.error());
            interface_address = parsed->sin_addr;
        }
        if (auto s = socket->set_multicast_interface(interface_address); !s)
            return util::Err("sACN multicast interface failed: " + s.error());
        // The system default of 1 would keep multicast within the local subnet.
        if (auto s = socket->set_multicast_ttl(16); !s) return util::Err("sACN multicast TTL failed: " + s.error());
    }
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Setting non-blocking failed: " + s.error());
    return socket;
}

}  // namespace

util::Result<std::unique_ptr<SacnSender>> SacnSender::create(const TargetAddress& target, std::uint8_t priority,
                                                             const std::optional<std::string>& network_interface,
                                                             std::shared_ptr<platform::Clock> clock,
                                                             std::shared_ptr<DatagramSocket> multicast_socket) {
    const bool multicast = is_multicast_host(target.host);
    // A supplied socket is used for multicast targets only; a unicast target opens its own. With a
    // supplied socket network_interface is not applied, so whoever made that socket has to have
    // configured it.
    std::shared_ptr<DatagramSocket> socket = multicast ? std::move(multicast_socket) : nullptr;
    if (!socket) {
        auto opened = open_sacn_socket(multicast, network_interface);
        if (!opened) return util::Err(opened.error());
        socket = std::move(opened).value();
    }
    return std::make_unique<SacnSender>(target, priority, std::move(socket), std::move(clock));
}

SacnSender::SacnSender(const TargetAddress& target, std::uint8_t priority, std::shared_ptr<DatagramSocket> socket,
                       std::shared_ptr<platform::Clock> clock)
    : UniverseSender(kSacn, target, std::move(socket), std::move(clock)),
      cid_(derive_sacn_cid()),
      source_name_(kSacnSourceName),
      priority_(priority),
      multicast_(is_multicast_host(target.host)) {}

int SacnSender::multicast_ttl() const {
    // Another DatagramSocket, such as a recording one in tests, has no descriptor to ask and
    // yields 0. A failing getsockopt also leaves 0.
    const auto* udp = dynamic_cast<const UdpSocket*>(socket().get());
    if (!udp) return 0;
    int ttl = 0;
    socklen_t length = sizeof(ttl);
    getsockopt(udp->fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &length);
    return ttl;
}

std::size_t SacnSender::stage_universe(std::uint16_t universe, std::uint8_t priority) {
    const std::size_t slot = add_universe(universe);
    // The fixed-size span does not check its length, so it relies on the slot being
    // kSacn.packet_size bytes long.
    const auto packet = std::span<std::uint8_t, kSacnPacketSize>(this->packet(slot).data(), kSacnPacketSize);
    // The priority written is the argument, not priority_, so universes of one sender can differ.
    // Sequence 0 matches first_sequence in kSacn.
    write_sacn_packet(cid_, source_name_, priority, 0, universe, kNoData, packet);
    return slot;
}

std::string SacnSender::error_text(const PacketSendStatus& status) const {
    if (status.failure == SendFailure::None) return {};
    return send_error_text("sACN send failed: ", status);
}

}  // namespace glowmere::protocol
