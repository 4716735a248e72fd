/*
 * Checks building, reading and classifying the Art-Net discovery packets ArtPoll and ArtPollReply.
 * One reply exists in two forms, as a struct from distinct_reply and as 239 bytes from
 * distinct_reply_bytes. The builder is tested from struct to bytes and the reader from bytes to
 * struct, so matching mistakes in the two cannot cancel out. The two forms must be changed
 * together. The remaining tests cover name fields, the minimum lengths and the promise that a
 * refused reply leaves the output untouched.
 */
#include "protocol/artpoll_packet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kId{'A', 'r', 't', '-', 'N', 'e', 't', 0x00};

// Makes a zero-filled datagram with only ID and OpCode set. The size must be at least 10, because
// bytes 0 to 9 are written without a check.
Bytes with_header(std::uint8_t op_low, std::uint8_t op_high, std::size_t size) {
    Bytes d(size, 0);
    std::copy(kId.begin(), kId.end(), d.begin());
    d[8] = op_low;
    d[9] = op_high;
    return d;
}

// Comparing whole vectors also fixes the length at 14.
TEST(ArtPoll, FourteenBytesAsTheStandardLaysThemOut) {
    const Bytes expected{'A',  'r',  't', '-', 'N', 'e', 't', 0x00,  // ID
                         0x00, 0x20,                                 // OpPoll, low byte first
                         0x00, 0x0E,                                 // ProtVerHi, ProtVerLo 14
                         0x00,                                       // Flags
                         0x80};                                      // DiagPriority DpHigh
    const auto packet = build_artpoll();
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), expected);
}

// Every field gets a value of its own, so a field written at the wrong
// offset or in the wrong byte order shows up.
ArtPollReply distinct_reply() {
    ArtPollReply r;
    r.ip_address = {192, 168, 1, 10};
    // This is 6454, the Art-Net port. Its bytes 0x19 and 0x36 differ, so a swapped order would be
    // noticed.
    r.port = 0x1936;
    r.vers_info_h = 3;
    r.vers_info_l = 12;
    r.net_switch = 0x81;
    r.sub_switch = 0x23;
    r.oem = 0x1234;
    r.ubea_version = 0x05;
    r.status1 = 0xD0;
    r.esta_man = 0x4C41;  // "AL" as EstaManLo 0x41, EstaManHi 0x4C
    EXPECT_TRUE(set_name_field(r.short_name, "Short", "Short Name").ok());
    EXPECT_TRUE(set_name_field(r.long_name, "A long name", "Long Name").ok());
    EXPECT_TRUE(set_name_field(r.node_report, "#0001 [0000] ok", "NodeReport").ok());
    // More ports than a reply can describe, chosen so that both bytes of the count are non-zero
    // and different.
    r.num_ports = 0x0102;
    r.port_types = {0xC0, 0x80, 0x40, 0x05};
    r.good_input = {0x11, 0x12, 0x13, 0x14};
    r.good_output = {0x21, 0x22, 0x23, 0x24};
    r.sw_in = {0x31, 0x32, 0x33, 0x34};
    r.sw_out = {0x41, 0x42, 0x43, 0x44};
    r.sw_video = 0x51;
    r.sw_macro = 0x52;
    r.sw_remote = 0x53;
    r.style = 0x01;
    r.mac = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
    r.bind_ip = {10, 0, 0, 5};
    r.bind_index = 0x07;
    r.status2 = 0x08;
    return r;
}

// The same reply, byte by byte, at the offsets of the Art-Net 4 standard.
Bytes distinct_reply_bytes() {
    // Starting from zeros supplies the name terminators, the unused rest of the text fields and
    // the filler.
    Bytes d(239, 0);
    const Bytes head{'A',  'r',  't', '-', 'N', 'e', 't', 0x00, 0x00, 0x21,  // OpPollReply
                     192,  168,  1,   10,                                    // IP Address
                     0x36, 0x19,                                             // Port, low byte first
                     3,    12,                                               // VersInfoH, VersInfoL
                     0x81, 0x23,                                             // NetSwitch, SubSwitch
                     0x12, 0x34,                                             // OemHi, Oem
                     0x05,                                                   // Ubea Version
                     0xD0,                                                   // Status1
                     0x41, 0x4C};                                            // EstaManLo, EstaManHi
    // The head is 26 bytes long, which is where the short name begins.
    std::copy(head.begin(), head.end(), d.begin());
    const std::string short_name = "Short", long_name = "A long name", report = "#0001 [0000] ok";
    // The offsets follow from the field sizes: 26 + 18 = 44 for the long name, 44 + 64 = 108 for
    // the node report, and 108 + 64 = 172 for the port block.
    std::copy(short_name.begin(), short_name.end(), d.begin() + 26);
    std::copy(long_name.begin(), long_name.end(), d.begin() + 44);
    std::copy(report.begin(), report.end(), d.begin() + 108);
    const Bytes ports{0x01, 0x02,                          // NumPortsHi, NumPortsLo
                      0xC0, 0x80, 0x40, 0x05,              // PortTypes
                      0x11, 0x12, 0x13, 0x14,              // GoodInput
                      0x21, 0x22, 0x23, 0x24,              // GoodOutput
                      0x31, 0x32, 0x33, 0x34,              // SwIn
                      0x41, 0x42, 0x43, 0x44,              // SwOut
                      0x51, 0x52, 0x53,                    // SwVideo, SwMacro, SwRemote
                      0,    0,    0,                       // Spare
                      0x01,                                // Style
                      0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03,  // MAC
                      10,   0,    0,    5,                 // BindIp
                      0x07,                                // BindIndex
                      0x08};                               // Status2
    // These 41 bytes end at 172 + 41 = 213, which leaves 239 - 213 = 26.
    std::copy(ports.begin(), ports.end(), d.begin() + 172);
    return d;  // 26 filler bytes stay zero
}

TEST(ArtPollReply, EveryFieldAtItsOffset) {
    const auto packet = build_artpoll_reply(distinct_reply());
    // Stops the test on a wrong size, so the loop below indexes both sequences within their
    // bounds.
    ASSERT_EQ(packet.size(), 239u);
    const Bytes expected = distinct_reply_bytes();
    // Comparing byte by byte puts the offset in the message, which points straight to the
    // misplaced field.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(packet[i], expected[i]) << "offset " << i;
}

// The input is the written-down layout rather than the builder's output, so the reader is judged
// on its own.
TEST(ArtPollReply, ReadsEveryFieldFromWrittenDownBytes) {
    ArtPollReply read;
    ASSERT_TRUE(read_artpoll_reply(distinct_reply_bytes(), read));
    EXPECT_EQ(read, distinct_reply());
}

TEST(ArtPollReply, NameFieldsKeepRoomForTheTerminator) {
    std::array<std::uint8_t, 18> field{};
    // Old contents must not shine through: the 14 letters are followed by four zeros, not by 0xEE.
    field.fill(0xEE);
    EXPECT_TRUE(set_name_field(field, "GlowmereStudio", "Short Name").ok());
    const Bytes expected{'G', 'l', 'o', 'w', 'm', 'e', 'r', 'e', 'S', 't', 'u', 'd', 'i', 'o', 0, 0, 0, 0};
    EXPECT_EQ(Bytes(field.begin(), field.end()), expected);
    // 17 characters plus the terminator fill the 18 bytes exactly, so 18 characters are one too
    // many.
    EXPECT_TRUE(set_name_field(field, std::string(17, 'x'), "Short Name").ok());
    auto too_long = set_name_field(field, std::string(18, 'x'), "Short Name");
    ASSERT_FALSE(too_long.ok());
    EXPECT_EQ(too_long.error(), "Short Name of 18 bytes does not fit its 18-byte field");
}

struct KindCase {
    // Printed when a case fails, as the loop gives no other hint which datagram it was.
    const char* name;
    Bytes datagram;
    ArtNetKind kind;
};

// Polls need 14 bytes and replies 239; longer datagrams still count. A datagram with a good ID but
// another OpCode is Other, while a bad ID or too few bytes for a known kind makes it Invalid.
TEST(ArtNetClassify, LengthIdAndOpCode) {
    Bytes wrong_id = with_header(0x00, 0x20, 14);
    // Seven of the eight ID bytes still match, so this shows that the closing zero is compared as
    // well.
    wrong_id[7] = ' ';  // "Art-Net " instead of the terminating zero
    Bytes dmx = with_header(0x00, 0x50, 530);
    const std::vector<KindCase> cases = {
        {"empty", {}, ArtNetKind::Invalid},
        {"poll of 13 bytes", with_header(0x00, 0x20, 13), ArtNetKind::Invalid},
        {"poll of 14 bytes", with_header(0x00, 0x20, 14), ArtNetKind::Poll},
        {"poll with Art-Net 4 targets (22 bytes)", with_header(0x00, 0x20, 22), ArtNetKind::Poll},
        {"wrong id", wrong_id, ArtNetKind::Invalid},
        {"reply of 234 bytes", with_header(0x00, 0x21, 234), ArtNetKind::Invalid},
        {"reply of 238 bytes", with_header(0x00, 0x21, 238), ArtNetKind::Invalid},
        {"reply of 239 bytes", with_header(0x00, 0x21, 239), ArtNetKind::PollReply},
        {"reply of 1024 bytes", with_header(0x00, 0x21, 1024), ArtNetKind::PollReply},
        {"ArtDmx", dmx, ArtNetKind::Other},
        {"OpCode high byte first (0x0020)", with_header(0x20, 0x00, 14), ArtNetKind::Other},
    };
    for (const auto& c : cases) EXPECT_EQ(classify_artnet(c.datagram), c.kind) << c.name;
}

TEST(ArtPollReply, ShortReplyIsNotRead) {
    ArtPollReply out;
    Bytes d = distinct_reply_bytes();
    // The header is intact and only the end is gone, so the length alone causes the refusal.
    d.resize(234);
    EXPECT_FALSE(read_artpoll_reply(d, out));
    // Equality with a fresh struct shows that the reader stored none of the fields it could have
    // read before the cut.
    EXPECT_EQ(out, ArtPollReply{});
}

}  // namespace
}  // namespace glowmere::protocol
