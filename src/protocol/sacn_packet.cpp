/*
 * Builds sACN data packets in a caller's buffer and derives the sender identifier and the
 * multicast target that go with them. The functions share no state: the packet writer takes
 * identifier, sequence and universe as arguments, so a caller keeps those between packets.
 */
#include "protocol/sacn_packet.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "util/sha256.hpp"
#include "util/utf8.hpp"

namespace glowmere::protocol {

namespace {

// Network byte order, high byte first: 513 is written as 02 01.
void put16(std::span<std::uint8_t, kSacnPacketSize> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

SacnCid derive_sacn_cid_from(std::string_view text) {
    const auto digest = util::sha256(text);
    SacnCid cid{};
    std::copy_n(digest.begin(), cid.size(), cid.begin());
    // Only the marked bits are replaced; the rest stay from the digest, so 0xAB becomes 0x4B here.
    cid[6] = static_cast<std::uint8_t>((cid[6] & 0x0F) | 0x40);  // version 4
    cid[8] = static_cast<std::uint8_t>((cid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return cid;
}

SacnCid derive_sacn_cid() {
    // Zero-filled and one byte longer than gethostname may use, so the name stays terminated even
    // if it is cut.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return derive_sacn_cid_from("GlowmereStudio");
    return derive_sacn_cid_from(util::utf8_lossy(std::string_view(name, ::strnlen(name, sizeof(name)))));
}

void write_sacn_packet(const SacnCid& cid, std::string_view source_name, std::uint8_t priority, std::uint8_t sequence,
                       std::uint16_t universe, std::span<const std::uint8_t, 512> data,
                       std::span<std::uint8_t, kSacnPacketSize> out) {
    // Only the header needs clearing, as the 512 data bytes are overwritten below.
    std::fill(out.begin(), out.begin() + kSacnDataOffset, std::uint8_t{0});
    // Root layer
    put16(out, 0, 0x0010);  // preamble size
    put16(out, 2, 0x0000);  // post-amble size
    static constexpr char kIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
    std::memcpy(out.data() + 4, kIdentifier, sizeof(kIdentifier));
    // The low twelve bits hold the bytes from this field to the packet's end: 638 - 16 = 622. The
    // later layers count alike, 638 - 38 = 600 and 638 - 115 = 523, so a change of packet size
    // touches all three.
    put16(out, 16, 0x7000 | 622);
    out[21] = 0x04;  // VECTOR_ROOT_E131_DATA
    std::copy(cid.begin(), cid.end(), out.begin() + 22);
    // Framing layer
    put16(out, 38, 0x7000 | 600);
    out[43] = 0x02;  // VECTOR_E131_DATA_PACKET
    // The field is 64 bytes, 44 to 107; stopping at 63 keeps a closing zero.
    const std::size_t name_length = std::min<std::size_t>(source_name.size(), 63);
    std::memcpy(out.data() + 44, source_name.data(), name_length);  // rest stays zero
    out[108] = priority;
    put16(out, 109, 0x0000);  // synchronization address
    out[kSacnSequenceOffset] = sequence;
    out[112] = 0x00;  // options
    put16(out, 113, universe);
    // DMP layer
    put16(out, 115, 0x7000 | 523);
    out[117] = 0x02;          // VECTOR_DMP_SET_PROPERTY
    out[118] = 0xA1;          // address and data type
    put16(out, 119, 0x0000);  // first property address
    put16(out, 121, 0x0001);  // address increment
    put16(out, 123, 513);     // property value count: start code + 512
    out[125] = 0x00;          // start code
    std::copy(data.begin(), data.end(), out.begin() + kSacnDataOffset);
}

bool is_multicast_host(std::string_view host) {
    const auto dot = host.find('.');
    const std::string_view first = host.substr(0, dot);
    if (first.empty()) return false;
    unsigned value = 0;
    for (char c : first) {
        if (c < '0' || c > '9') return false;
        // Without the cap, 4294967535 would wrap to 239 and count as multicast.
        value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 1000u);  // no overflow
    }
    return value >= 224 && value <= 239;
}

std::string sacn_multicast_target(std::uint16_t universe, std::uint16_t port) {
    return fmt::format("239.255.{}.{}:{}", universe >> 8, universe & 0xFF, port);
}

}  // namespace glowmere::protocol
