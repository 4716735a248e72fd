/*
 * Checks the ArtDmx builder, its refusal of universes above 32767 and the sequence counter. A
 * packet is an 18-byte header followed by 512 channel bytes, 530 in all. The builder takes the
 * sequence number as an argument, so stepping it is tested apart from building.
 */
#include "protocol/artnet_packet.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Neighbouring bytes differ (3, 10, 17, ...), so data shifted by one byte would not compare equal.
std::array<std::uint8_t, 512> ramp() {
    std::array<std::uint8_t, 512> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// Universe 0x0102 has two different bytes, which shows that the low one goes first, while the
// length goes high byte first.
TEST(ArtDmxPacket, LayoutByteByByte) {
    const auto data = ramp();
    auto packet = build_artdmx_packet(0x0102, 42, data);
    ASSERT_TRUE(packet.ok());
    ASSERT_EQ(packet->size(), 530u);
    const Bytes header{'A',  'r',  't', '-', 'N', 'e', 't', 0x00,  // ID
                       0x00, 0x50,                                 // OpDmx, low byte first
                       0x00, 0x0E,                                 // protocol version 14
                       42,                                         // sequence
                       0x00,                                       // physical
                       0x02, 0x01,                                 // SubUni, Net
                       0x02, 0x00};                                // length 512, high byte first
    EXPECT_EQ(Bytes(packet->begin(), packet->begin() + 18), header);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packet->begin() + 18));
}

// 32767 is 0x7FFF, the largest 15-bit address: low byte 0xFF at offset 14, high byte 0x7F at 15.
TEST(ArtDmxPacket, PortAddressRange) {
    const std::array<std::uint8_t, 512> data{};
    auto highest = build_artdmx_packet(32767, 1, data);
    ASSERT_TRUE(highest.ok());
    EXPECT_EQ((*highest)[14], 0xFF);
    EXPECT_EQ((*highest)[15], 0x7F);

    for (std::uint16_t universe : {32768, 65535}) {
        auto refused = build_artdmx_packet(universe, 1, data);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Invalid universe address " + std::to_string(universe) +
                                       ": Art-Net PortAddress must be from 0 to 32_767. Got " +
                                       std::to_string(universe));
    }
    EXPECT_EQ(invalid_universe_error(32768),
              "Invalid universe address 32768: Art-Net PortAddress must be from 0 to 32_767. Got 32768");

    // A refused build leaves the caller's buffer alone.
    ArtDmxPacket out{};
    // The marker value makes a write visible: a packet begun before the range check would have 'A'
    // (0x41) in byte 0.
    out.fill(0xAA);
    EXPECT_FALSE(write_artdmx_packet(40000, 1, data, out).ok());
    EXPECT_EQ(out[0], 0xAA);
}

// In ArtDmx a sequence of 0 tells the receiver not to check the order, so the counter wraps from
// 255 to 1.
TEST(ArtDmxSequence, RunsOneTo255AndSkipsZero) {
    EXPECT_EQ(next_artnet_sequence(1), 2);
    EXPECT_EQ(next_artnet_sequence(254), 255);
    EXPECT_EQ(next_artnet_sequence(255), 1);
    std::uint8_t seq = 1;
    // The cycle has 255 steps, so 1000 steps pass the wrap three times.
    for (int i = 0; i < 1000; ++i) {
        seq = next_artnet_sequence(seq);
        ASSERT_NE(seq, 0);
    }
}

}  // namespace
}  // namespace glowmere::protocol
