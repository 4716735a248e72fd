// The responder and both discoveries on real interfaces: two network
// namespaces of the test's own joined by a veth pair, "program" with
// 10.0.0.1/24 and "peers" with 10.0.0.2, .20, .21 and .22/24, so the real
// ports (6454, 49150, 49151), broadcast and multicast can be used without
// touching the machine's network. Skipped where namespaces cannot be made.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "discovery/advatek_discovery.hpp"
#include "discovery/artpoll_discovery.hpp"
#include "discovery/artpoll_responder.hpp"
#include "discovery/discovery_test_support.hpp"
#include "protocol/advatek_packet.hpp"
#include "protocol/discovery_records_json.hpp"
#include "support/discovery_fakes.hpp"
#include "support/log_capture.hpp"
#include "support/netns.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {
namespace {

using namespace testing;
using test::NetNamespace;
using test::UdpPeer;

// Each socket is created inside within() of the namespace it belongs to and may then be used from
// the test's own thread, because a Linux socket stays in the namespace it was created in. program_
// is where the code under test runs, peers_ holds the hosts it talks to.
class NamespacePair : public ::testing::Test {
protected:
    void SetUp() override {
        test::NamespacePairSetup pair;
        const std::string why_not = pair.make();
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, with
        // program_, peers_, pool_ and responder_ all null.
        if (!why_not.empty()) GTEST_SKIP() << why_not;
        program_ = std::move(pair.program);
        peers_ = std::move(pair.peers);
        // Pool threads inherit the namespace of the thread that starts them.
        pool_ = program_->within([] { return std::make_unique<platform::TaskPool>(2); });
    }
    // The responder is told to stop before the pool goes, because its run() was spawned on that
    // pool. Tests that do not call start_responder() leave responder_ null, hence the check.
    void TearDown() override {
        if (responder_) responder_->stop();
        responder_.reset();
        pool_.reset();
    }

    std::unique_ptr<UdpPeer> peer_socket(UdpPeer::Options options) {
        return peers_->within([&] { return std::make_unique<UdpPeer>(options); });
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. open() runs inside
    // the program namespace so that the responder's socket belongs there; run() then goes to the
    // pool, whose threads SetUp started in the same namespace.
    void start_responder() {
        auto opened = program_->within([&] {
            ResponderOptions options;
            options.version = NodeVersion{1, 0};
            // The discovery in ArtPollDiscoveryFindsTheNodeAndNotItself is given this same channel
            // object, which ties it to the responder that is already using port 6454.
            options.channel = channel_;
            return ArtPollResponder::open(pool_->executor(), options);
        });
        ASSERT_TRUE(opened.ok()) << opened.error();
        responder_ = *opened;
        pool_->spawn(responder_->run());
    }

    log::ScopedCapture log_;
    std::unique_ptr<NetNamespace> program_, peers_;
    std::unique_ptr<platform::TaskPool> pool_;
    std::shared_ptr<ArtPollReplyChannel> channel_ = std::make_shared<ArtPollReplyChannel>();
    std::shared_ptr<ArtPollResponder> responder_;
};

TEST_F(NamespacePair, ResponderAnswersToTheSubnetBroadcastThenToThePoller) {
    start_responder();
    // A socket bound to the broadcast address hears only the broadcast copy,
    // one bound to the peer's address only the copy sent to it.
    auto broadcast = peer_socket({"10.0.0.255", 6454, true, false, true});
    auto unicast = peer_socket({"10.0.0.2", 6454, true, false, false});
    auto poller = peer_socket({"10.0.0.2", 50000, false, false, false});
    // The poll leaves from port 50000, so a reply sent to the poll's source port would land on
    // poller, while one sent to the Art-Net port lands on unicast.
    ASSERT_TRUE(poller->send_to("10.0.0.1", 6454, poll_bytes()));

    auto to_subnet = broadcast->receive();
    auto to_poller = unicast->receive();
    ASSERT_TRUE(to_subnet && to_poller);
    // This wait gives a surplus datagram time to arrive. The two checks after it can then look
    // without waiting.
    EXPECT_FALSE(broadcast->receive(100));
    EXPECT_FALSE(unicast->receive(0));
    EXPECT_FALSE(poller->receive(0)) << "nothing goes to the port the poll came from";
    for (const auto* reply : {&*to_subnet, &*to_poller}) {
        ASSERT_EQ(reply->bytes.size(), 239u);
        EXPECT_EQ(reply->sender_ip, "10.0.0.1");
        EXPECT_EQ(reply->sender_port, 6454);
        // Offsets 10 to 13 hold the node's IP address, first octet first. The broadcast and the
        // unicast copy must both name the program's address.
        EXPECT_EQ((Bytes(reply->bytes.begin() + 10, reply->bytes.begin() + 14)), (Bytes{10, 0, 0, 1}));
    }
    // Two datagrams went out, but the counter counts polls, so it stands at one.
    EXPECT_EQ(responder_->polls_answered(), 1u);
}

TEST_F(NamespacePair, ArtPollDiscoveryFindsTheNodeAndNotItself) {
    start_responder();
    auto node = peer_socket({"0.0.0.0", 6454, true, false, true});
    // Shared with the fake node's thread. That thread looks at it between receive(100) calls, so
    // it ends soon after the flag is set even when no packet comes.
    std::atomic<bool> done{false};
    std::thread fake([&] {
        FakeReply first;
        first.short_name = "PeerNode";
        first.num_ports = 8;
        first.port_types = {0x80, 0x80, 0x80, 0x80};
        first.sw_out = {0, 1, 2, 3};
        first.mac = {0x02, 0, 0, 0, 0, 0x02};
        // Both replies come from one address and MAC and differ only in their output universes: a
        // node with eight ports reports them four at a time. The discovery must join 0 to 3 and 4
        // to 7 into a single node.
        FakeReply second = first;
        second.sw_out = {4, 5, 6, 7};
        while (!done) {
            auto d = node->receive(100);
            // Byte 9 is the high byte of the opcode, sent low byte first: 0x20 for a poll
            // (0x2000), 0x21 for a reply (0x2100). Without this test the node would also answer
            // the responder's broadcast replies, which reach it on the same port. The length is
            // checked first so that the index is valid.
            if (!d || d->bytes.size() < 10 || d->bytes[9] != 0x20) continue;  // polls only
            node->send_to(d->sender_ip, 6454, reply_bytes(first));
            node->send_to(d->sender_ip, 6454, reply_bytes(second));
        }
    });
    auto nodes = run_on(
        *pool_, discover_artnet_nodes({"10.0.0.1", "10.0.0.255", 500}, ArtPollDiscoveryOptions{.channel = channel_}));
    // The thread is stopped and joined before the first ASSERT, since an early return with a
    // joinable std::thread would end the process through std::terminate.
    done = true;
    fake.join();
    ASSERT_TRUE(nodes.ok()) << nodes.error();
    EXPECT_EQ(protocol::artnet_nodes_json(*nodes),
              R"([{"ip_adresse":"10.0.0.2","port":6454,"kurzname":"PeerNode","langname":"",)"
              R"("mac_adresse":"02:00:00:00:00:02","firmware_version":"2.5","universen_eingang":[],)"
              R"("universen_ausgang":[0,1,2,3,4,5,6,7],"anzahl_ports":8}])");
    EXPECT_GE(responder_->polls_answered(), 1u) << "the program's own node answered its poll";
    EXPECT_TRUE(log_.sink().contains("ArtPoll sent via 10.0.0.1 to 10.0.0.255:6454 (timeout: 500ms)"));
}

using AdvatekPair = NamespacePair;

TEST_F(AdvatekPair, BothGenerationsAreFoundAndMerged) {
    test::FakeAdvatekControllers fakes(*peers_);
    auto found = run_on(*pool_, run_advatek_discovery({"10.0.0.1", "10.0.0.255", 500}));
    // The fakes are stopped before their recorded requests are read, so the lists are complete by
    // then.
    fakes.stop();
    ASSERT_EQ(fakes.mk12_requests().size(), 1u);
    EXPECT_EQ(fakes.mk12_requests()[0], (Bytes{'A', 'd', 'v', 'a', 't', 'e', 'c', 'h', 0, 0, 1, 6}));
    // One request per generation is expected, so a repeated send within the timeout would fail
    // here as well.
    ASSERT_EQ(fakes.mk3_requests().size(), 1u);
    EXPECT_EQ(fakes.mk3_requests()[0], Bytes(protocol::kAdvatekMk3Request.begin(), protocol::kAdvatekMk3Request.end()));
    EXPECT_EQ(protocol::advatek_controllers_json(found), test::FakeAdvatekControllers::kExpectedJson);
    // The two passes use different ways out: the subnet broadcast on port 49150 and a multicast
    // group on port 49151. The lines also pin how each generation names a controller it found.
    for (const char* line : {"Advatek Mk1/Mk2 discovery sent via 10.0.0.1 to 10.0.0.255:49150",
                             "Advatek Mk3 (ADAR) discovery sent via 10.0.0.1 to 239.255.251.1:49151",
                             "Advatek Mk1/Mk2 controller found: X1 (00:1A:B6:02:C3:4F) at 10.0.0.20",
                             "Advatek Mk3 controller found: PixLite A16-S Mk3 ('Stage') at 10.0.0.21",
                             "Advatek discovery finished: 3 controller(s) found"})
        EXPECT_TRUE(log_.sink().contains(line)) << line;
}

// The passes fail independently. The text "stage-lan" cannot be parsed as an address, which the
// Mk3 pass reports as its error, while the Mk1/Mk2 pass ends normally with an empty list.
TEST_F(AdvatekPair, AnInterfaceThatIsNoAddressFailsOnlyTheMk3Pass) {
    test::FakeAdvatekControllers fakes(*peers_);
    auto outcomes = run_on(*pool_, discover_advatek_controllers({"stage-lan", std::nullopt, 300}));
    ASSERT_FALSE(outcomes.mk3.ok());
    EXPECT_EQ(outcomes.mk3.error(), "Invalid interface IP 'stage-lan': invalid IPv4 address syntax");
    ASSERT_TRUE(outcomes.mk12.ok());
    // No broadcastAddr: only the limited broadcast, which has no route here.
    EXPECT_TRUE(outcomes.mk12->empty());
    // The merge takes the outcomes by move, so they are checked before this line. It returns a
    // plain list: a failed pass shows up as a log line and adds no controllers.
    auto merged = merge_advatek_outcomes(std::move(outcomes));
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(log_.sink().contains(
        "Advatek discovery pass failed: Invalid interface IP 'stage-lan': invalid IPv4 address syntax"));
}

TEST_F(AdvatekPair, PortsTakenWithoutReuseFailBothPasses) {
    // The blockers are opened in the program namespace, because ports are counted per namespace
    // and the same ports held among the peers would not conflict. The vector keeps them bound
    // until the test ends, past the discovery run.
    auto blockers = program_->within([] {
        std::vector<std::unique_ptr<UdpPeer>> held;
        held.push_back(std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49150, false, false, false}));
        held.push_back(std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49151, false, false, false}));
        return held;
    });
    auto outcomes = run_on(*pool_, discover_advatek_controllers({"10.0.0.1", "10.0.0.255", 100}));
    ASSERT_FALSE(outcomes.mk12.ok());
    ASSERT_FALSE(outcomes.mk3.ok());
    // Error 98 is EADDRINUSE on Linux. Each pass names its own port, so both failures are reported
    // and the first does not hide the second.
    EXPECT_EQ(outcomes.mk12.error(), "Bind to 0.0.0.0:49150 failed: Address already in use (os error 98)");
    EXPECT_EQ(outcomes.mk3.error(), "Bind to 0.0.0.0:49151 failed: Address already in use (os error 98)");
}

}  // namespace
}  // namespace glowmere::discovery
