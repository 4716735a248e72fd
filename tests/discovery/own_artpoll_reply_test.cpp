/*
 * Checks the ArtPollReply that the program sends about itself, in two independent ways. First the
 * bytes are compared with a packet assembled by hand at fixed offsets, and a second case varies
 * the address and version. Then a poll and a reply are written to a capture and decoded by tshark,
 * which would notice a layout mistake shared by the builder and the hand-made packet. That last
 * test is skipped where tshark is not installed.
 */
#include "discovery/own_artpoll_reply.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/tshark.hpp"

namespace glowmere::discovery {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The application's reply for own address 192.168.1.10 and version 1.0,
// written down field by field after the Art-Net 4 standard.
Bytes expected_reply() {
    // Starts with all 239 bytes zero, so only the fields that carry a value need writing.
    Bytes d(239, 0);
    const Bytes head{'A',  'r',  't', '-', 'N', 'e', 't', 0x00,  // ID
                     0x00, 0x21,                                 // OpPollReply, low byte first
                     192,  168,  1,   10,                        // IP Address
                     0x36, 0x19,                                 // Port 6454, low byte first
                     1,    0,                                    // VersInfoH, VersInfoL
                     0,    0,                                    // NetSwitch, SubSwitch
                     0x00, 0xFF,                                 // OemHi, Oem
                     0,                                          // Ubea Version
                     0xD0,                                       // Status1
                     0,    0};                                   // EstaManLo, EstaManHi
    // The head is 26 bytes long and fills offsets 0 to 25, which is why the short name starts at
    // 26.
    std::copy(head.begin(), head.end(), d.begin());
    const std::string short_name = "GlowmereStudio";  // 14 characters, then 4 zero bytes
    const std::string long_name = "Glowmere Studio by Harlo";
    std::copy(short_name.begin(), short_name.end(), d.begin() + 26);
    // The short name field takes 18 bytes, 26 to 43, so the long name starts at 44. Its 24
    // characters end at offset 67 and the zeros after them terminate it.
    std::copy(long_name.begin(), long_name.end(), d.begin() + 44);
    d[200] = 1;  // Style: StController
    return d;    // NodeReport, ports, MAC, BindIp, Status2 and filler stay zero
}

TEST(OwnArtPollReply, TheBytesOfTheApplicationsNode) {
    auto reply = build_own_artpoll_reply(0xC0A8010A, NodeVersion{1, 0});
    ASSERT_TRUE(reply.ok()) << reply.error();
    const Bytes expected = expected_reply();
    // The size must match before the loop indexes both buffers. Comparing byte by byte names the
    // offset of each difference.
    ASSERT_EQ(reply->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*reply)[i], expected[i]) << "offset " << i;
}

TEST(OwnArtPollReply, UnknownOwnAddressIsZero) {
    auto reply = build_own_artpoll_reply(0, NodeVersion{2, 7});
    ASSERT_TRUE(reply.ok());
    // Only the address at 10 to 13 and the version at 16 and 17 depend on the arguments tested
    // here. An address of 0 is no error and is sent as 0.0.0.0.
    EXPECT_EQ((Bytes{(*reply)[10], (*reply)[11], (*reply)[12], (*reply)[13], (*reply)[16], (*reply)[17]}),
              (Bytes{0, 0, 0, 0, 2, 7}));
}

TEST(OwnArtPollReply, WiresharkDecodesPollAndReplyCleanly) {
    const std::string tshark = test::find_tshark();
    if (tshark.empty()) GTEST_SKIP() << "tshark is not installed";
    auto reply = build_own_artpoll_reply(0xC0A8010A, NodeVersion{1, 0});
    ASSERT_TRUE(reply.ok());
    const auto poll = protocol::build_artpoll();

    test::PcapWriter pcap;
    // The frames mirror a real exchange: the poll goes to the subnet broadcast from an arbitrary
    // port, the reply goes to the poller's port 6454. Port 6454 on each frame lets tshark
    // recognise Art-Net.
    pcap.add_udp({192, 168, 1, 50}, {192, 168, 1, 255}, 50000, 6454, poll.data(), poll.size());
    pcap.add_udp({192, 168, 1, 10}, {192, 168, 1, 50}, 6454, 6454, reply->data(), reply->size());
    test::TsharkCapture capture(pcap, tshark);

    const std::string fields = capture.fields(
        "-e frame.protocols -e artnet.header.opcode -e artnet.poll.diag_priority -e artnet.poll_reply.ip_address "
        "-e artnet.poll_reply.short_name -e artnet.poll_reply.long_name -e artnet.poll_reply.oem "
        "-e artnet.poll_reply.num_ports -e _ws.malformed");
    std::istringstream lines(fields);
    std::string poll_line, reply_line;
    // The output has one line per frame in the order they were added, so the poll comes first.
    std::getline(lines, poll_line);
    std::getline(lines, reply_line);
    EXPECT_NE(poll_line.find(":artnet"), std::string::npos) << fields;
    EXPECT_NE(poll_line.find("0x2000"), std::string::npos) << poll_line;
    EXPECT_NE(reply_line.find("0x2100"), std::string::npos) << reply_line;
    EXPECT_NE(reply_line.find("192.168.1.10"), std::string::npos) << reply_line;
    // The fields are separated by tabs, so matching the tabs too demands the whole field: a name
    // with something before or after it would not pass.
    EXPECT_NE(reply_line.find("\tGlowmereStudio\t"), std::string::npos) << reply_line;
    EXPECT_NE(reply_line.find("\tGlowmere Studio by Harlo\t"), std::string::npos) << reply_line;
    // The OEM code is sent high byte first, 0x00 then 0xFF, unlike the opcode above, whose low
    // byte comes first.
    EXPECT_NE(reply_line.find("0x00ff"), std::string::npos) << reply_line;
    EXPECT_EQ(fields.find("_ws.malformed"), std::string::npos) << fields;
    EXPECT_EQ(capture.flagged(), "");
}

}  // namespace
}  // namespace glowmere::discovery
