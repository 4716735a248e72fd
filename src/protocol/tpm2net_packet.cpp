/*
 * Builds one frame in the caller's buffer, checking the room first so that a buffer too small is
 * left untouched.
 */
#include "protocol/tpm2net_packet.hpp"

#include <algorithm>

namespace glowmere::protocol {

std::size_t write_tpm2net_packet(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out) {
    const std::size_t size = kTpm2NetHeaderSize + payload.size();
    if (out.size() < size) return 0;
    out[0] = 0x9C;  // start byte
    out[1] = 0xDA;  // data frame
    // High byte first: 300 payload bytes give 0x01, 0x2C and a packet of 306 bytes.
    out[2] = static_cast<std::uint8_t>((payload.size() >> 8) & 0xFF);
    out[3] = static_cast<std::uint8_t>(payload.size() & 0xFF);
    out[4] = 1;  // packet number
    out[5] = 1;  // number of packets
    std::copy(payload.begin(), payload.end(), out.begin() + kTpm2NetHeaderSize);
    return size;
}

}  // namespace glowmere::protocol
