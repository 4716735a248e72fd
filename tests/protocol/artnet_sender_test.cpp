/*
 * Sends universes through a real ArtNetSender to a UDP socket on the loopback interface and
 * decodes what arrives. The sender keeps one sequence number per universe, and the tests follow it
 * through good sends, refused universes, socket errors and an unresolved target: it moves on only
 * after a successful send. Creation is tested too. A failed bind to an interface makes create
 * fail, while an unusable target still yields a sender that is not connected.
 */
#include "protocol/artnet_sender.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.hpp"
#include "support/staged_send.hpp"
#include "support/udp_receiver.hpp"
#include "util/log.hpp"

namespace glowmere::protocol {
namespace {

using testing::send_universe;
using testing::UdpReceiver;

std::array<std::uint8_t, 512> filled(std::uint8_t value) {
    std::array<std::uint8_t, 512> data{};
    data.fill(value);
    return data;
}

// Decoded from the wire by the ArtDmx layout.
struct ArtDmx {
    std::uint8_t sequence;
    std::uint16_t universe;
    std::vector<std::uint8_t> data;
};
ArtDmx decode(const std::vector<std::uint8_t>& p) {
    EXPECT_EQ(p.size(), 530u);
    // The length 8 is passed explicitly, as a string built from the bare literal would end before
    // the zero of the ID.
    EXPECT_EQ(std::string(p.begin(), p.begin() + 8), std::string("Art-Net\0", 8));
    EXPECT_EQ(p[8], 0x00);
    EXPECT_EQ(p[9], 0x50);
    EXPECT_EQ(p[16] << 8 | p[17], 512);
    // The universe is sent low byte first, unlike the length checked above: bytes 02 01 give
    // 0x0102.
    return {p[12], static_cast<std::uint16_t>(p[15] << 8 | p[14]), {p.begin() + 18, p.end()}};
}

std::unique_ptr<ArtNetSender> make(const std::string& key, std::optional<std::string> iface = std::nullopt) {
    auto sender = ArtNetSender::create(split_target_key(key, kArtNetPort), iface);
    EXPECT_TRUE(sender.ok()) << (sender.ok() ? "" : sender.error());
    return std::move(sender).value();
}

TEST(ArtNetSender, SendsConnectedWithASequencePerUniverse) {
    UdpReceiver receiver;
    auto sender = make(receiver.target());
    EXPECT_TRUE(sender->connected());
    EXPECT_EQ(sender->target(), receiver.target());

    // The two universes take turns, so one shared counter would give 1, 2, 3, 4 and so on.
    // Separate counters give each universe 1, 2, 3 over the rounds.
    for (int round = 0; round < 3; ++round) {
        for (std::uint16_t universe : {1, 0x0102}) {
            ASSERT_TRUE(send_universe(*sender, universe, filled(static_cast<std::uint8_t>(universe))).ok());
            auto packet = receiver.receive();
            ASSERT_TRUE(packet);
            const auto dmx = decode(*packet);
            EXPECT_EQ(dmx.universe, universe);
            EXPECT_EQ(dmx.sequence, round + 1) << "universe " << universe;
            EXPECT_EQ(dmx.data, std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(universe)));
        }
    }
}

TEST(ArtNetSender, SequenceWrapsFrom255ToOne) {
    UdpReceiver receiver;
    auto sender = make(receiver.target());
    std::vector<std::uint8_t> seen;
    // Sends start at 1, so index 254 carries 255, index 255 wraps to 1 and index 256 gives 2.
    // Receiving after each send keeps packets from piling up in the socket buffer.
    for (int i = 0; i < 257; ++i) {
        ASSERT_TRUE(send_universe(*sender, 7, filled(0)).ok());
        auto packet = receiver.receive();
        ASSERT_TRUE(packet);
        seen.push_back(decode(*packet).sequence);
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[254], 255);
    EXPECT_EQ(seen[255], 1);
    EXPECT_EQ(seen[256], 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

// The refusal comes before anything reaches the socket: the receiver stays idle, and the next
// number for this universe is still 1.
TEST(ArtNetSender, InvalidUniverseSendsNothingAndKeepsTheSequence) {
    UdpReceiver receiver;
    auto sender = make(receiver.target());
    const auto status = send_universe(*sender, 32768, filled(1));
    EXPECT_EQ(status.failure, SendFailure::InvalidUniverse);
    EXPECT_EQ(sender->error_text(status, 32768),
              "Invalid universe address 32768: Art-Net PortAddress must be from 0 to 32_767. Got 32768");
    EXPECT_EQ(sender->next_sequence(32768), 1);
    EXPECT_TRUE(receiver.idle());
}

TEST(ArtNetSender, SocketErrorIsASendFailureThatKeepsTheSequence) {
    auto sender = make("127.0.0.1:" + std::to_string(testing::closed_loopback_port()));
    // The refusal (ICMP port unreachable) arrives after the first datagram.
    PacketSendStatus status;
    int successes = 0;
    // On a connected UDP socket the refusal is reported by a later call, and which one depends on
    // timing. The loop therefore retries up to 200 times, and the pause gives the ICMP message
    // time to arrive.
    for (int i = 0; i < 200 && status.ok(); ++i) {
        status = send_universe(*sender, 3, filled(0));
        if (status.ok()) ++successes;
        else break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(status.failure, SendFailure::Socket);
    // rfind with position 0 tests for a prefix, so text after the system's message does not
    // matter.
    EXPECT_EQ(sender->error_text(status, 3).rfind("Art-Net send failed: Connection refused", 0), 0u)
        << sender->error_text(status, 3);
    // The failed send uses up no number: after one success the next sequence is 2.
    EXPECT_EQ(sender->next_sequence(3), successes + 1);
}

TEST(ArtNetSender, BindsToTheInterfaceOrFailsWithItsText) {
    UdpReceiver receiver;
    auto bound = make(receiver.target(), "127.0.0.1");
    ASSERT_TRUE(send_universe(*bound, 0, filled(9)).ok());
    EXPECT_TRUE(receiver.receive());

    auto foreign = ArtNetSender::create(split_target_key(receiver.target(), kArtNetPort), "192.0.2.1");
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.error().rfind("Socket bind to '192.0.2.1:0' failed: Cannot assign requested address", 0), 0u)
        << foreign.error();

    // An interface name is not an address. The reason after the colon is left open, as only the
    // start is compared.
    auto garbage = ArtNetSender::create(split_target_key(receiver.target(), kArtNetPort), "eth0");
    ASSERT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.error().rfind("Socket bind to 'eth0:0' failed: ", 0), 0u) << garbage.error();
}

TEST(ArtNetSender, UnresolvableTargetFallsBackUnconnected) {
    // The capture must exist before the sender is made, since the warning is logged during
    // creation.
    log::ScopedCapture capture;
    auto sender = make(":6454");
    EXPECT_FALSE(sender->connected());
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::Warn);
    EXPECT_EQ(records[0].target, "artnet");
    EXPECT_EQ(records[0].message, "Art-Net connect() to ':6454' failed; falling back to send_to()");
    // The missing host does not stop creation; it shows up on each send as Unresolved, and the
    // sequence stays at 1.
    const auto status = send_universe(*sender, 1, filled(0));
    EXPECT_EQ(status.failure, SendFailure::Unresolved);
    EXPECT_EQ(sender->error_text(status, 1).rfind("Art-Net send failed: ", 0), 0u);
    EXPECT_EQ(sender->next_sequence(1), 1);
}

}  // namespace
}  // namespace glowmere::protocol
