/*
 * Runs SacnSender over sockets it opens itself: packets go to a UdpReceiver, are decoded back into
 * fields and compared with what was sent. Other tests cover multicast setup, the error texts of a
 * refused creation, and a send that fails. Where packets are received, each one is read before the
 * next is sent, so their order is known.
 */
#include "protocol/sacn_sender.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "support/staged_send.hpp"
#include "support/udp_receiver.hpp"

namespace glowmere::protocol {
namespace {

using testing::send_universe;
using testing::UdpReceiver;

struct E131 {
    SacnCid cid;
    std::string source_name;
    std::uint8_t priority;
    std::uint8_t sequence;
    std::uint16_t universe;
    std::vector<std::uint8_t> data;
};
// A full packet is 126 header bytes plus 512 channels = 638. The offsets are spelled out here
// independently of the writer, so a field the writer misplaces shows up as a wrong value.
E131 decode(const std::vector<std::uint8_t>& p) {
    EXPECT_EQ(p.size(), 638u);
    EXPECT_EQ(std::memcmp(p.data() + 4, "ASC-E1.17\0\0\0", 12), 0);
    E131 e{};
    std::copy_n(p.begin() + 22, 16, e.cid.begin());
    // Read as a C string, so the name ends at the first NUL and the zero padding of its 64-byte
    // field is left out.
    e.source_name = reinterpret_cast<const char*>(p.data() + 44);
    e.priority = p[108];
    e.sequence = p[111];
    // High byte first: 0x01 0x02 gives 258.
    e.universe = static_cast<std::uint16_t>(p[113] << 8 | p[114]);
    EXPECT_EQ(p[125], 0);  // start code
    e.data.assign(p.begin() + 126, p.end());
    return e;
}

std::array<std::uint8_t, 512> filled(std::uint8_t value) {
    std::array<std::uint8_t, 512> data{};
    data.fill(value);
    return data;
}

std::unique_ptr<SacnSender> make(const std::string& key, std::uint8_t priority = 100,
                                 std::optional<std::string> iface = std::nullopt) {
    auto sender = SacnSender::create(split_target_key(key, kSacnPort), priority, iface);
    EXPECT_TRUE(sender.ok()) << (sender.ok() ? "" : sender.error());
    return std::move(sender).value();
}

TEST(SacnSender, UnicastPacketsCarryCidNamePriorityAndASequencePerUniverse) {
    UdpReceiver receiver;
    auto sender = make(receiver.target(), 120);
    EXPECT_FALSE(sender->multicast());
    EXPECT_EQ(sender->cid(), derive_sacn_cid());
    EXPECT_EQ(sender->source_name(), "Glowmere Studio");

    for (int round = 0; round < 2; ++round) {
        // The universes alternate, so one shared counter would give 0, 1, 2, 3 where separate ones
        // give 0, 0, 1, 1. The data is filled with the universe number, which exposes mixed-up
        // buffers.
        for (std::uint16_t universe : {1, 2}) {
            ASSERT_TRUE(send_universe(*sender, universe, 120, filled(static_cast<std::uint8_t>(universe))).ok());
            auto packet = receiver.receive();
            ASSERT_TRUE(packet);
            const auto e = decode(*packet);
            EXPECT_EQ(e.cid, derive_sacn_cid());
            EXPECT_EQ(e.source_name, "Glowmere Studio");
            EXPECT_EQ(e.priority, 120);
            EXPECT_EQ(e.universe, universe);
            EXPECT_EQ(e.sequence, round) << "each universe counts on its own";
            EXPECT_EQ(e.data, std::vector<std::uint8_t>(512, static_cast<std::uint8_t>(universe)));
        }
    }
    // The priority of the route being sent is what goes out.
    ASSERT_TRUE(send_universe(*sender, 1, 42, filled(0)).ok());
    EXPECT_EQ(decode(*receiver.receive()).priority, 42);
}

TEST(SacnSender, SequenceWrapsFrom255ToZero) {
    UdpReceiver receiver;
    auto sender = make(receiver.target());
    std::vector<std::uint8_t> seen;
    // Goes two sends past the wrap: packets 0 to 255 carry their own index, 256 carries 0 and 257
    // carries 1.
    for (int i = 0; i < 258; ++i) {
        ASSERT_TRUE(send_universe(*sender, 5, 100, filled(0)).ok());
        auto packet = receiver.receive();
        ASSERT_TRUE(packet);
        seen.push_back(decode(*packet).sequence);
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[255], 255);
    EXPECT_EQ(seen[256], 0);
    EXPECT_EQ(seen[257], 1);
}

TEST(SacnSender, MulticastTargetGetsTtl16) {
    // Only set up: nothing is sent to the multicast group.
    auto sender = make(sacn_multicast_target(258, kSacnPort));
    EXPECT_EQ(sender->target(), "239.255.1.2:5568");
    EXPECT_TRUE(sender->multicast());
    EXPECT_EQ(sender->multicast_ttl(), 16);

    // Choosing an interface must not cost the sender its TTL setting.
    auto with_interface = make("239.255.0.1:5568", 100, "127.0.0.1");
    EXPECT_EQ(with_interface->multicast_ttl(), 16);
}

TEST(SacnSender, CreationErrorsCarryTheStepsText) {
    auto bad_bind = SacnSender::create(split_target_key("127.0.0.1", kSacnPort), 100, "eth0");
    ASSERT_FALSE(bad_bind.ok());
    // With position 0, rfind can match only at the start, so this is a prefix test and the reason
    // after the colon stays open.
    EXPECT_EQ(bad_bind.error().rfind("Invalid bind address 'eth0:0': ", 0), 0u) << bad_bind.error();

    auto foreign = SacnSender::create(split_target_key("127.0.0.1", kSacnPort), 100, "192.0.2.1");
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.error().rfind("sACN socket bind to '192.0.2.1:0' failed: Cannot assign requested address", 0), 0u)
        << foreign.error();
}

TEST(SacnSender, FailedSendKeepsTheSequence) {
    auto sender = make(":5568");  // nothing to resolve
    const auto status = send_universe(*sender, 1, 100, filled(0));
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(sender->error_text(status).rfind("sACN send failed: ", 0), 0u);
    // The number advances only with a packet that went out, so a failed send leaves no gap for
    // receivers: the next packet still carries 0.
    EXPECT_EQ(sender->next_sequence(1), 0);
}

}  // namespace
}  // namespace glowmere::protocol
