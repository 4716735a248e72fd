/*
 * Adapts the general UniverseSender to Art-Net: create prepares the UDP socket, the constructor
 * hands it to the base with the packet layout in kArtNet, and stage_universe writes an ArtDmx
 * packet into the slot the base provides. A send status is turned into text by error_text.
 */
#include "protocol/artnet_sender.hpp"

#include "protocol/artnet_packet.hpp"
#include "protocol/udp_socket.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {
namespace {

constexpr UniverseSender::Protocol kArtNet{
    .packet_size = kArtDmxPacketSize,
    .data_offset = kArtDmxHeaderSize,
    .sequence_offset = kArtDmxSequenceOffset,
    .first_sequence = 1,
    .sequence_after = next_artnet_sequence,
    .max_universe = kArtNetMaxPortAddress,
    .connects = true,
};

}  // namespace

util::Result<std::unique_ptr<ArtNetSender>> ArtNetSender::create(const TargetAddress& target,
                                                                 const std::optional<std::string>& network_interface,
                                                                 std::shared_ptr<platform::Clock> clock) {
    // Used only in the error texts. Port 0 leaves the choice of the local port to the system.
    const std::string bind_text = network_interface ? *network_interface + ":0" : "0.0.0.0:0";
    auto bind_address = parse_ipv4(network_interface.value_or("0.0.0.0"), 0);
    if (!bind_address) return util::Err("Socket bind to '" + bind_text + "' failed: " + bind_address.error());
    auto socket = UdpSocket::open();
    if (!socket) return util::Err("Socket bind to '" + bind_text + "' failed: " + socket.error());
    if (auto s = socket->bind(*bind_address); !s)
        return util::Err("Socket bind to '" + bind_text + "' failed: " + s.error());
    // The system refuses to send to a broadcast address unless this option is on.
    if (auto s = socket->set_broadcast(true); !s) return util::Err("Broadcast activation failed: " + s.error());
    if (auto s = socket->set_non_blocking(); !s) return util::Err("Setting non-blocking failed: " + s.error());
    return std::make_unique<ArtNetSender>(target, std::make_unique<UdpSocket>(std::move(socket).value()),
                                          std::move(clock));
}

ArtNetSender::ArtNetSender(const TargetAddress& target, std::unique_ptr<DatagramSocket> socket,
                           std::shared_ptr<platform::Clock> clock)
    : UniverseSender(kArtNet, target, std::move(socket), std::move(clock)) {
    // The base constructor has run by now, so a missing connection can be logged here; it does not
    // stop construction.
    if (!connected())
        log::warn("artnet", "Art-Net connect() to '{}' failed; falling back to send_to()", this->target());
}

std::size_t ArtNetSender::stage_universe(std::uint16_t universe) {
    // The slot must exist first, since the packet is written in place into the base's storage. The
    // fixed-size span relies on that storage holding the 530 bytes given as packet_size in
    // kArtNet.
    const std::size_t slot = add_universe(universe);
    const auto packet = std::span<std::uint8_t, kArtDmxPacketSize>(this->packet(slot).data(), kArtDmxPacketSize);
    // Fails only for a universe above 32767, which is then never sent.
    (void)write_artdmx_packet(universe, 0, kNoData, packet);
    return slot;
}

std::string ArtNetSender::error_text(const PacketSendStatus& status, std::uint16_t universe) const {
    switch (status.failure) {
        case SendFailure::None: return {};
        case SendFailure::InvalidUniverse: return invalid_universe_error(universe);
        // Covers each remaining failure kind, including ones added later.
        default: return send_error_text("Art-Net send failed: ", status);
    }
}

}  // namespace glowmere::protocol
