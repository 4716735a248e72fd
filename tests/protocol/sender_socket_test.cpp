// The senders over an injected socket: the exact datagrams and where they go,
// one socket shared by multicast sACN targets, and the re-resolution throttle
// on the injected clock.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/clock.hpp"
#include "protocol/artnet_sender.hpp"
#include "protocol/endpoint.hpp"
#include "protocol/sacn_sender.hpp"
#include "protocol/tpm2net_sender.hpp"
#include "support/fake_clock.hpp"
#include "support/recording_socket.hpp"
#include "support/staged_send.hpp"

namespace glowmere::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::RecordingSocket;
using testing::send_payload;
using testing::send_universe;

std::string address_text(const sockaddr_in& a) { return format_socket_address(a); }

// Channels after the given values stay zero. The copy has no bound of its own, so pass at most 512
// values.
std::array<std::uint8_t, 512> dmx_starting(std::initializer_list<std::uint8_t> first) {
    std::array<std::uint8_t, 512> data{};
    std::copy(first.begin(), first.end(), data.begin());
    return data;
}

TEST(SenderOverSocket, ArtNetWritesTheArtDmxBytesToItsConnectedTarget) {
    auto socket = std::make_unique<RecordingSocket>();
    // The sender takes ownership of the socket, so this pointer may be used only while the sender
    // lives.
    auto* wire = socket.get();
    auto clock = std::make_shared<platform::FakeClock>();
    ArtNetSender sender(split_target_key("10.1.2.3:6454", kArtNetPort), std::move(socket), clock);
    ASSERT_TRUE(sender.connected());

    const auto data = dmx_starting({1, 2, 3});
    ASSERT_TRUE(send_universe(sender, 258, data));
    ASSERT_TRUE(send_universe(sender, 258, data));
    ASSERT_EQ(wire->sent.size(), 2u);
    EXPECT_EQ(address_text(wire->sent[0].to), "10.1.2.3:6454");
    // "Art-Net\0", OpDmx 0x5000 little-endian, version 14, sequence, physical,
    // SubUni 0x02 and Net 0x01 (universe 258), length 512 big-endian, data.
    Bytes expected = {'A',  'r',  't',  '-',  'N',  'e',  't',  0, 0x00, 0x50, 0x00,
                      0x0e, 0x01, 0x00, 0x02, 0x01, 0x02, 0x00, 1, 2,    3};
    // 18 header bytes plus 512 channels make 530. The list above holds 21 bytes, so 509 zeros are
    // appended.
    expected.resize(530, 0);
    EXPECT_EQ(wire->sent[0].bytes, expected);
    // The same universe and data went out twice, so only the sequence byte at offset 12 may
    // differ. It starts at 1, unlike sACN's 0, since Art-Net uses 0 to mean that sequencing is
    // off.
    expected[12] = 0x02;
    EXPECT_EQ(wire->sent[1].bytes, expected);
}

TEST(SenderOverSocket, Tpm2NetWritesOneFramePerPayload) {
    auto socket = std::make_unique<RecordingSocket>();
    auto* wire = socket.get();
    Tpm2NetSender sender("10.0.0.7:65506", std::move(socket), std::make_shared<platform::FakeClock>());
    const Bytes payload = {1, 2, 3};
    ASSERT_TRUE(send_payload(sender, payload));
    ASSERT_EQ(wire->sent.size(), 1u);
    EXPECT_EQ(address_text(wire->sent[0].to), "10.0.0.7:65506");
    // Start 0x9C, type 0xDA, size 3 big-endian, packet 1 of 1, then the data (no end byte).
    EXPECT_EQ(wire->sent[0].bytes, (Bytes{0x9C, 0xDA, 0x00, 0x03, 0x01, 0x01, 1, 2, 3}));

    // 111 is ECONNREFUSED on Linux. The sender has to report a socket failure and keep the number,
    // so that error_text can name the target, the system's text and the code.
    wire->fail_with = 111;
    const auto failed = send_payload(sender, payload);
    EXPECT_EQ(failed.failure, SendFailure::Socket);
    EXPECT_EQ(sender.error_text(failed), "UDP Send fehlgeschlagen (10.0.0.7:65506): Connection refused (os error 111)");
}

TEST(SenderOverSocket, MulticastSacnTargetsShareOneSocketAndKeepTheirOwnSequences) {
    auto shared = std::make_shared<RecordingSocket>();
    auto clock = std::make_shared<platform::FakeClock>();
    // Both senders get the same socket but different groups. The destination therefore has to go
    // with each datagram: a socket connected to one group could not serve the other.
    auto a = SacnSender::create(split_target_key("239.255.0.1:5568", kSacnPort), 100, std::nullopt, clock, shared);
    auto b = SacnSender::create(split_target_key("239.255.0.2:5568", kSacnPort), 100, std::nullopt, clock, shared);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.value()->socket(), b.value()->socket());

    const auto data = dmx_starting({9});
    // The senders were created with priority 100, and the 120 given with the send is what must
    // appear in the packet.
    ASSERT_TRUE(send_universe(*a.value(), 1, 120, data));
    ASSERT_TRUE(send_universe(*b.value(), 2, 120, data));
    ASSERT_TRUE(send_universe(*a.value(), 1, 120, data));
    ASSERT_EQ(shared->sent.size(), 3u);
    const std::array<std::string, 3> to = {"239.255.0.1:5568", "239.255.0.2:5568", "239.255.0.1:5568"};
    // The third datagram is the second one from a, so it carries sequence 1, while the first from
    // b in between starts at 0. A counter kept per socket would give 0, 1, 2.
    const std::array<std::uint8_t, 3> universe = {1, 2, 1}, sequence = {0, 0, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& p = shared->sent[i].bytes;
        ASSERT_EQ(p.size(), 638u);
        EXPECT_EQ(address_text(shared->sent[i].to), to[i]);
        EXPECT_EQ(p[108], 120);  // priority
        EXPECT_EQ(p[111], sequence[i]);
        EXPECT_EQ(p[113], 0);
        EXPECT_EQ(p[114], universe[i]);
        EXPECT_EQ(p[125], 0);  // DMX start code
        EXPECT_EQ(p[126], 9);
    }

    // A unicast target never takes the multicast socket.
    auto unicast = SacnSender::create(split_target_key("127.0.0.1:5568", kSacnPort), 100, std::nullopt, clock, shared);
    ASSERT_TRUE(unicast);
    EXPECT_NE(unicast.value()->socket(), a.value()->socket());
}

TEST(SenderOverSocket, ReResolutionWaitsForTheInjectedClock) {
    auto clock = std::make_shared<platform::FakeClock>();
    // A TPM2.net target without a port never resolves, and never asks the network.
    Endpoint endpoint(split_target_key("10.0.0.7", 0), clock, /*port_required=*/true);
    // refresh() returns false both when a lookup fails and when it is skipped, so attempts() is
    // what tells the two apart in the checks below.
    EXPECT_FALSE(endpoint.refresh());
    EXPECT_EQ(endpoint.error(), "invalid socket address");
    EXPECT_EQ(endpoint.attempts(), 1u);
    // Stops one millisecond short of the retry interval: at 4999 ms no new attempt may be made, at
    // exactly 5000 ms one must be.
    clock->advance(std::chrono::milliseconds(4999));
    EXPECT_FALSE(endpoint.refresh());
    EXPECT_EQ(endpoint.attempts(), 1u);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(endpoint.refresh());
    EXPECT_EQ(endpoint.attempts(), 2u);

    // A dotted quad that resolved is settled: no further lookups.
    Endpoint numeric(split_target_key("10.0.0.7:1", 0), clock);
    // True marks the call that resolved the address. The false further down is therefore no
    // failure, only a sign that nothing new was resolved.
    EXPECT_TRUE(numeric.refresh());
    // 60 seconds is well past the 5-second interval, so the throttle cannot be what holds back a
    // second attempt here.
    clock->advance(std::chrono::seconds(60));
    EXPECT_FALSE(numeric.refresh());
    EXPECT_EQ(numeric.attempts(), 1u);
}

}  // namespace
}  // namespace glowmere::protocol
