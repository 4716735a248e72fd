/*
 * Serialises one universe of 512 channels into an ArtDmx packet. write_artdmx_packet fills a
 * caller's buffer, and build_artdmx_packet wraps it around a local array and passes its error on.
 */
#include "protocol/artnet_packet.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace glowmere::protocol {

std::string invalid_universe_error(std::uint16_t universe) {
    return fmt::format("Invalid universe address {0}: Art-Net PortAddress must be from 0 to 32_767. Got {0}", universe);
}

util::Status write_artdmx_packet(std::uint16_t universe, std::uint8_t sequence, std::span<const std::uint8_t, 512> data,
                                 std::span<std::uint8_t, kArtDmxPacketSize> out) {
    // Tested before the first write, which is what keeps `out` unchanged on failure. The limit
    // 0x7FFF also keeps the Net byte within seven bits.
    if (universe > kArtNetMaxPortAddress) return util::Err(invalid_universe_error(universe));
    static constexpr std::uint8_t kHeader[12] = {'A', 'r', 't', '-',  'N',
                                                 'e', 't', 0,   0x00, 0x50,  // OpDmx, low byte first
                                                 0,   14};                   // protocol version 14
    std::copy(std::begin(kHeader), std::end(kHeader), out.begin());
    out[kArtDmxSequenceOffset] = sequence;
    out[13] = 0;                                           // physical port
    // The 15-bit address goes low byte first: universe 291 (0x0123) gives 0x23 here and 0x01 in
    // the next byte.
    out[14] = static_cast<std::uint8_t>(universe & 0xFF);  // SubUni
    out[15] = static_cast<std::uint8_t>(universe >> 8);    // Net
    // Constant because the type of `data` fixes it at 512 channels.
    out[16] = 0x02;                                        // length 512, high byte first
    out[17] = 0x00;
    std::copy(data.begin(), data.end(), out.begin() + kArtDmxHeaderSize);
    return util::Ok();
}

util::Result<ArtDmxPacket> build_artdmx_packet(std::uint16_t universe, std::uint8_t sequence,
                                               std::span<const std::uint8_t, 512> data) {
    ArtDmxPacket packet{};
    auto status = write_artdmx_packet(universe, sequence, data, packet);
    if (!status) return util::Err(std::move(status).error());
    return packet;
}

}  // namespace glowmere::protocol
