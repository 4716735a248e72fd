#include "protocol/artnet_sender.hpp"

#include <arpa/inet.h>

#include <array>

#include "protocol/udp_socket.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {
namespace {

constexpr std::array<std::uint8_t, kDmxChannels> kNoData{};

}  // namespace

util::Result<std::unique_ptr<ArtNetSender>> ArtNetSender::create(const TargetAddress& target,
                                                                 const std::optional<std::string>& network_interface,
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

std::size_t ArtNetSender::stage_universe(std::uint16_t universe) {
    sequences_.prepare(universe);
    const std::size_t slot = staged_.add(universe);
    const auto packet = std::span<std::uint8_t, kArtDmxPacketSize>(staged_.packet(slot).data(), kArtDmxPacketSize);
    // Fails only for a universe above 32767, which is then never sent.
    (void)write_artdmx_packet(universe, 0, kNoData, packet);
    return slot;
}

bool ArtNetSender::stage_round(SendBatch& batch) {
    const auto round = staged_.next_round();
    auto& slots = staged_.round_slots();
    slots.clear();
    staged_.round_first_in_batch = batch.size();
    if (round.first == round.end) return false;

    if (!connected_ && !endpoint_.address()) refresh_endpoint();
    const sockaddr_in* to = nullptr;  // connected: the socket knows where
    const bool resolved = connected_ || endpoint_.address();
    if (!connected_ && endpoint_.address()) to = &*endpoint_.address();
    for (std::size_t slot = round.first; slot < round.end; ++slot) {
        const std::uint16_t universe = staged_.universe(slot);
        if (universe > kArtNetMaxPortAddress) {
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

void ArtNetSender::settle_round(const SendBatch& batch) {
    staged_.settle_round(
        batch, [this] { refresh_endpoint(); },
        [this](std::uint16_t universe, std::uint8_t sent) { sequences_.set(universe, next_artnet_sequence(sent)); });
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
