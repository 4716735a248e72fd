/*
 * Checks the six header bytes, the payload behind them and the returned size, which is 0 when the
 * buffer cannot hold the packet.
 */
#include "protocol/tpm2net_packet.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Tpm2NetPacket, TwoRgbLedsMakeTwelveBytes) {
    const Bytes payload{1, 2, 3, 4, 5, 6};
    Bytes out(32, 0xEE);
    ASSERT_EQ(write_tpm2net_packet(payload, out), 12u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), (Bytes{0x9C, 0xDA, 0x00, 0x06, 0x01, 0x01, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(out[12], 0xEE);  // no end byte
}

TEST(Tpm2NetPacket, LengthIsTheLow16BitsAndTheFrameIsNeverSplit) {
    const Bytes big(70000, 7);  // 70000 = 0x11170
    Bytes out(70006);
    ASSERT_EQ(write_tpm2net_packet(big, out), 70006u);
    // The length field wraps to 0x1170 (4464), while the return value still counts 70000 payload
    // bytes plus 6 of header.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0x9C, 0xDA, 0x11, 0x70, 0x01, 0x01}));

    const Bytes empty;
    Bytes header(6);
    EXPECT_EQ(write_tpm2net_packet(empty, header), 6u);
    EXPECT_EQ(header, (Bytes{0x9C, 0xDA, 0x00, 0x00, 0x01, 0x01}));
}

TEST(Tpm2NetPacket, RefusesATooSmallBuffer) {
    const Bytes payload{1, 2, 3};
    Bytes out(8, 0xEE);
    EXPECT_EQ(write_tpm2net_packet(payload, out), 0u);
    // Three payload bytes need 9 in total; the fill must survive because a refusal writes nothing,
    // not even a header.
    EXPECT_EQ(out, Bytes(8, 0xEE));
}

}  // namespace
}  // namespace glowmere::protocol
