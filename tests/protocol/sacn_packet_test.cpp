/*
 * Checks the packet writer against fixed byte offsets, then the helpers around it: the CID derived
 * from a text or from the host name, and the multicast address computed from a universe number.
 * The host name differs between machines, so that test compares two derivations instead of fixed
 * bytes.
 */
#include "protocol/sacn_packet.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Does no bounds check: at + n must stay within the packet. The furthest use ends at 126 + 512 =
// 638.
Bytes slice(const SacnPacket& p, std::size_t at, std::size_t n) { return Bytes(p.begin() + at, p.begin() + at + n); }

TEST(SacnPacket, LayoutFieldByField) {
    SacnCid cid{};
    // Neighbouring bytes differ in both the CID and the channel data, so a shifted or reversed
    // copy cannot pass.
    for (std::size_t i = 0; i < cid.size(); ++i) cid[i] = static_cast<std::uint8_t>(0xC0 + i);
    std::array<std::uint8_t, 512> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(255 - i % 256);
    SacnPacket p{};
    p.fill(0xEE);  // every byte must be written
    write_sacn_packet(cid, "Glowmere Studio", 150, 77, 0x1234, data, p);

    EXPECT_EQ(slice(p, 0, 2), (Bytes{0x00, 0x10}));
    EXPECT_EQ(slice(p, 2, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(slice(p, 4, 12), (Bytes{'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0}));
    // The low 12 bits count the bytes from this field to the end of the packet: 0x26E = 622 = 638
    // - 16. The same holds below for 0x258 = 600 = 638 - 38 and 0x20B = 523 = 638 - 115.
    EXPECT_EQ(slice(p, 16, 2), (Bytes{0x72, 0x6E}));
    EXPECT_EQ(slice(p, 18, 4), (Bytes{0, 0, 0, 4}));
    EXPECT_EQ(slice(p, 22, 16), Bytes(cid.begin(), cid.end()));
    EXPECT_EQ(slice(p, 38, 2), (Bytes{0x72, 0x58}));
    EXPECT_EQ(slice(p, 40, 4), (Bytes{0, 0, 0, 2}));
    Bytes name(64, 0);
    std::memcpy(name.data(), "Glowmere Studio", 15);
    EXPECT_EQ(slice(p, 44, 64), name);
    EXPECT_EQ(p[108], 150);
    EXPECT_EQ(slice(p, 109, 2), (Bytes{0, 0}));
    EXPECT_EQ(p[111], 77);
    EXPECT_EQ(p[112], 0);
    EXPECT_EQ(slice(p, 113, 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(slice(p, 115, 2), (Bytes{0x72, 0x0B}));
    EXPECT_EQ(p[117], 0x02);
    EXPECT_EQ(p[118], 0xA1);
    EXPECT_EQ(slice(p, 119, 2), (Bytes{0, 0}));
    EXPECT_EQ(slice(p, 121, 2), (Bytes{0, 1}));
    // 0x0201 = 513 values: the start code and 512 channels.
    EXPECT_EQ(slice(p, 123, 2), (Bytes{0x02, 0x01}));
    EXPECT_EQ(p[125], 0x00);
    EXPECT_EQ(slice(p, 126, 512), Bytes(data.begin(), data.end()));
}

TEST(SacnPacket, SourceNameIsCutTo63Bytes) {
    SacnPacket p{};
    p.fill(0xEE);
    const std::string long_name(100, 'x');
    write_sacn_packet(SacnCid{}, long_name, 100, 0, 1, std::array<std::uint8_t, 512>{}, p);
    EXPECT_EQ(slice(p, 44, 63), Bytes(63, 'x'));
    EXPECT_EQ(p[107], 0);  // always terminated
}

TEST(SacnCid, DerivedFromTheTextAsVersion4Uuid) {
    // SHA-256("GlowmereStudio") = 5e5049ea0765d5c7b6633942dfc3ab02...; byte 6 0xd5 → 0x45, byte 8 0xb6 → 0xb6
    const SacnCid expected{0x5e, 0x50, 0x49, 0xea, 0x07, 0x65, 0x45, 0xc7,
                           0xb6, 0x63, 0x39, 0x42, 0xdf, 0xc3, 0xab, 0x02};
    EXPECT_EQ(derive_sacn_cid_from("GlowmereStudio"), expected);
    // SHA-256("my-host") = e6ad3b2dfe7dd8e972ef383f...; byte 6 0xd8 → 0x48, byte 8 0x72 → 0xb2
    const SacnCid host{0xe6, 0xad, 0x3b, 0x2d, 0xfe, 0x7d, 0x48, 0xe9, 0xb2, 0xef, 0x38, 0x3f, 0x5d, 0x59, 0x2f, 0x30};
    // Byte 8 keeps its low six bits below the variant bits: 0x72 & 0x3F = 0x32, and 0x32 | 0x80 =
    // 0xb2.
    EXPECT_EQ(derive_sacn_cid_from("my-host"), host);
}

TEST(SacnCid, MachineCidComesFromTheHostName) {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed buffer holds leaves a terminator behind even the
    // longest name.
    ASSERT_EQ(gethostname(name, sizeof(name) - 1), 0);
    EXPECT_EQ(derive_sacn_cid(), derive_sacn_cid_from(name));
    EXPECT_EQ(derive_sacn_cid(), derive_sacn_cid());
}

TEST(SacnMulticast, TargetAndDetection) {
    // The universe's high and low bytes become the last two parts of the address: 258 = 1 * 256 +
    // 2, and 63999 = 249 * 256 + 255.
    EXPECT_EQ(sacn_multicast_target(258, 5568), "239.255.1.2:5568");
    EXPECT_EQ(sacn_multicast_target(1, 5568), "239.255.0.1:5568");
    EXPECT_EQ(sacn_multicast_target(63999, 6000), "239.255.249.255:6000");
    // The first number alone decides, so a bare 239 counts as multicast. 223 and 240 lie just
    // outside the range 224 to 239, and text that is no usable number gives false.
    const std::pair<const char*, bool> hosts[] = {
        {"239.255.1.2", true},   {"224.0.0.1", true}, {"223.1.1.1", false}, {"240.0.0.1", false},
        {"192.168.1.50", false}, {"239", true},       {"host.lan", false},  {"", false},
        {"99999999999.1", false}};
    for (auto [host, multicast] : hosts) EXPECT_EQ(is_multicast_host(host), multicast) << host;
}

}  // namespace
}  // namespace glowmere::protocol
