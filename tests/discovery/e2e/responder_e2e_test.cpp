// The program as an Art-Net node: its responder answers an ArtPoll on the
// loopback interface of a namespace with the 239-byte ArtPollReply, which
// Wireshark's Art-Net dissector reads without complaint.

#include <gtest/gtest.h>

#include "app/app_config.hpp"
#include "discovery/e2e/discovery_e2e_support.hpp"
#include "support/discovery_fakes.hpp"
#include "support/tshark.hpp"
#include "support/udp_peer.hpp"

namespace glowmere::test {
namespace {

std::unique_ptr<NetNamespace> loopback_namespace(std::string& why_not) {
    auto ns = NetNamespace::create("node");
    if (!ns) {
        why_not = ns.error();
        return nullptr;
    }
    return std::move(*ns);
}

// The reply the program sends for own address 127.0.0.1, written down after
// the Art-Net 4 standard; the version bytes are the program's own.
Bytes expected_reply() {
    const auto version = app::version_major_minor(app::kAppVersion);
    Bytes d(239, 0);
    const Bytes head{'A',        'r',        't',  '-',  'N', 'e', 't', 0, 0x00, 0x21,  // OpPollReply
                     127,        0,          0,    1,                                   // IP Address
                     0x36,       0x19,                                                  // Port 6454
                     version[0], version[1],                                            // VersInfoH, VersInfoL
                     0,          0,          0x00, 0xFF, 0,   0xD0};                    // switches, OEM, Ubea, Status1
    std::copy(head.begin(), head.end(), d.begin());
    const std::string short_name = "GlowmereStudio", long_name = "Glowmere Studio by Harlo";
    std::copy(short_name.begin(), short_name.end(), d.begin() + 26);
    std::copy(long_name.begin(), long_name.end(), d.begin() + 44);
    d[200] = 1;  // StController
    return d;
}

TEST(ResponderE2E, AnswersAPollOnLoopbackWithAReplyWiresharkReadsCleanly) {
    std::string why_not;
    auto ns = loopback_namespace(why_not);
    if (!ns) GTEST_SKIP() << why_not;
    auto program = start_program_in(*ns);
    ASSERT_TRUE(wait_for_log_line(*program, kListeningLine)) << program->read_app_log();

    // A controller on 127.0.0.2 polling from its Art-Net port, and one on
    // 127.0.0.3 polling from port 50000: both are answered at port 6454.
    auto first = ns->within([] { return std::make_unique<UdpPeer>(UdpPeer::Options{"127.0.0.2", 6454, true}); });
    auto other_port = ns->within([] { return std::make_unique<UdpPeer>(UdpPeer::Options{"127.0.0.3", 50000}); });
    auto other_art_net = ns->within([] {
        return std::make_unique<UdpPeer>(UdpPeer::Options{"127.0.0.3", 6454, true});
    });
    ASSERT_TRUE(first->send_to("127.0.0.1", 6454, poll_bytes()));
    auto reply = first->receive();
    ASSERT_TRUE(reply) << "no ArtPollReply";
    EXPECT_EQ(reply->sender_ip, "127.0.0.1");
    EXPECT_EQ(reply->sender_port, 6454);
    EXPECT_EQ(reply->bytes, expected_reply());

    ASSERT_TRUE(other_port->send_to("127.0.0.1", 6454, poll_bytes()));
    EXPECT_TRUE(other_art_net->receive()) << "the answer goes to 6454";
    EXPECT_FALSE(other_port->receive(100)) << "not to the port the poll came from";

    const std::string tshark = find_tshark();
    if (tshark.empty()) GTEST_SKIP() << "tshark is not installed; the dissector check is skipped";
    PcapWriter pcap;
    pcap.add_udp({127, 0, 0, 1}, {127, 0, 0, 2}, 6454, 6454, reply->bytes.data(), reply->bytes.size());
    TsharkCapture capture(pcap, tshark);
    const std::string fields = capture.fields(
        "-e frame.protocols -e artnet.header.opcode -e artnet.poll_reply.short_name "
        "-e artnet.poll_reply.long_name -e artnet.poll_reply.ip_address -e _ws.malformed");
    EXPECT_NE(fields.find(":artnet"), std::string::npos) << fields;
    EXPECT_NE(fields.find("0x2100"), std::string::npos) << fields;
    EXPECT_NE(fields.find("\tGlowmereStudio\tGlowmere Studio by Harlo\t127.0.0.1"), std::string::npos) << fields;
    EXPECT_EQ(fields.find("_ws.malformed"), std::string::npos) << fields;
    EXPECT_EQ(capture.flagged(), "");
}

TEST(ResponderE2E, ArtNetPortHeldByAnotherProgramIsLoggedAndTheProgramRunsOn) {
    std::string why_not;
    auto ns = loopback_namespace(why_not);
    if (!ns) GTEST_SKIP() << why_not;
    // Another Art-Net program, bound without address reuse.
    auto holder = ns->within([] { return std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 6454}); });
    auto program = start_program_in(*ns);
    EXPECT_TRUE(wait_for_log_line(*program,
                                  "[WARN] [glowmere_studio_lib] Failed to start ArtPoll responder: Responder bind to "
                                  "'0.0.0.0:6454' failed: Address already in use (os error 98)"))
        << program->read_app_log();
    const auto answer = program->call("list_network_interfaces");
    EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    // Without a responder nothing is published: the discovery finds nothing.
    const auto found = program->call(
        "start_artnet_discovery", {{"bindIp", "127.0.0.1"}, {"broadcastAddr", "127.255.255.255"}, {"timeoutMs", 200}});
    EXPECT_EQ(found.dump(), R"({"id":2,"ok":[]})");
    EXPECT_EQ(program->close_and_wait(), 0);
}

}  // namespace
}  // namespace glowmere::test
