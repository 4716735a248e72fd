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
#include "support/netns.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {
namespace {

using namespace testing;
using test::NetNamespace;
using test::UdpPeer;

class NamespacePair : public ::testing::Test {
protected:
    void SetUp() override {
        auto a = NetNamespace::create("prog");
        if (!a) GTEST_SKIP() << a.error();
        auto b = NetNamespace::create("peers");
        if (!b) GTEST_SKIP() << b.error();
        program_ = std::move(*a);
        peers_ = std::move(*b);
        ASSERT_TRUE(program_->ip("link add va type veth peer name vb netns " + peers_->name()));
        ASSERT_TRUE(program_->ip("addr add 10.0.0.1/24 brd + dev va"));
        for (const char* address : {"10.0.0.2/24", "10.0.0.20/24", "10.0.0.21/24", "10.0.0.22/24"})
            ASSERT_TRUE(peers_->ip(std::string("addr add ") + address + " brd + dev vb"));
        ASSERT_TRUE(program_->ip("link set va up"));
        ASSERT_TRUE(peers_->ip("link set vb up"));
        // Pool threads inherit the namespace of the thread that starts them.
        pool_ = program_->within([] { return std::make_unique<platform::TaskPool>(2); });
    }
    void TearDown() override {
        if (responder_) responder_->stop();
        pool_.reset();
    }

    std::unique_ptr<UdpPeer> peer_socket(UdpPeer::Options options) {
        return peers_->within([&] { return std::make_unique<UdpPeer>(options); });
    }
    void start_responder() {
        auto opened = program_->within([&] {
            ResponderOptions options;
            options.version = NodeVersion{1, 0};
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
    ASSERT_TRUE(poller->send_to("10.0.0.1", 6454, poll_bytes()));

    auto to_subnet = broadcast->receive();
    auto to_poller = unicast->receive();
    ASSERT_TRUE(to_subnet && to_poller);
    EXPECT_FALSE(broadcast->receive(100));
    EXPECT_FALSE(unicast->receive(0));
    EXPECT_FALSE(poller->receive(0)) << "nothing goes to the port the poll came from";
    for (const auto* reply : {&*to_subnet, &*to_poller}) {
        ASSERT_EQ(reply->bytes.size(), 239u);
        EXPECT_EQ(reply->sender_ip, "10.0.0.1");
        EXPECT_EQ(reply->sender_port, 6454);
        EXPECT_EQ((Bytes(reply->bytes.begin() + 10, reply->bytes.begin() + 14)), (Bytes{10, 0, 0, 1}));
    }
    EXPECT_EQ(responder_->polls_answered(), 1u);
}

TEST_F(NamespacePair, ArtPollDiscoveryFindsTheNodeAndNotItself) {
    start_responder();
    auto node = peer_socket({"0.0.0.0", 6454, true, false, true});
    std::atomic<bool> done{false};
    std::thread fake([&] {
        FakeReply first;
        first.short_name = "PeerNode";
        first.num_ports = 8;
        first.port_types = {0x80, 0x80, 0x80, 0x80};
        first.sw_out = {0, 1, 2, 3};
        first.mac = {0x02, 0, 0, 0, 0, 0x02};
        FakeReply second = first;
        second.sw_out = {4, 5, 6, 7};
        while (!done) {
            auto d = node->receive(100);
            if (!d || d->bytes.size() < 10 || d->bytes[9] != 0x20) continue;  // polls only
            node->send_to(d->sender_ip, 6454, reply_bytes(first));
            node->send_to(d->sender_ip, 6454, reply_bytes(second));
        }
    });
    auto nodes = run_on(*pool_, discover_artnet_nodes({"10.0.0.1", "10.0.0.255", 500},
                                                      ArtPollDiscoveryOptions{.channel = channel_}));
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

Bytes mk12_reply() {
    Bytes d{'A', 'd', 'v', 'a', 't', 'e', 'c', 'h', 0x00, 0x08, 2, 0x00, 0x00,
            0x00, 0x1A, 0xB6, 0x02, 0xC3, 0x4F,  // MAC
            3, 'X', '1', 0,                      // model
            1, 2, 3, 4,                          //
            6, 'v', '8', '.', '1', '.', '2',     // firmware
            0xEE, 0, 0, 0, 0};                   // address 0.0.0.0: the sender's
    for (int i = 0; i < 13; ++i) d.push_back(0xCC);
    d.push_back(1);  // Art-Net
    for (int i = 0; i < 4; ++i) d.push_back(0xDD);
    d.push_back(16);  // outputs
    return d;
}

Bytes mk3_reply(std::string_view json) {
    Bytes d{'D', 'i', 's', 'c', 'P', 'r', 'o', 't', 0x21, 0x02, 0x00, 0x00};
    for (char c : json) d.push_back(static_cast<std::uint8_t>(c));
    return d;
}

class AdvatekPair : public NamespacePair {
protected:
    // Fake controllers in "peers": a Mk1/Mk2 that answers twice and Mk3s that
    // answer from three addresses.
    void start_fakes() {
        mk12_ = peer_socket({"0.0.0.0", 49150, true, false, true});
        mk12_sender_ = peer_socket({"10.0.0.20", 0, false, false, false});
        mk3_listener_ = peer_socket({"0.0.0.0", 49151, true, false, false});
        peers_->within([&] { mk3_listener_->join("239.255.251.1", "10.0.0.20"); });
        for (const char* from : {"10.0.0.21", "10.0.0.22"}) {
            auto s = peer_socket({from, 0, false, false, false});
            peers_->within([&] { s->join("239.255.251.9", from); });  // sends multicast through vb
            mk3_senders_.push_back(std::move(s));
        }
        fakes_ = std::thread([this] {
            while (!done_) {
                if (auto d = mk12_->receive(20); d && d->bytes.size() == 12 && d->bytes[10] == 1) {
                    mk12_requests_.push_back(d->bytes);
                    mk12_sender_->send_to(d->sender_ip, 49150, mk12_reply());
                    mk12_sender_->send_to(d->sender_ip, 49150, mk12_reply());
                }
                if (auto d = mk3_listener_->receive(20); d && d->bytes.size() == 34) {
                    mk3_requests_.push_back(d->bytes);
                    const auto& a = *mk3_senders_[0];
                    const auto& b = *mk3_senders_[1];
                    a.send_to("239.255.251.2", 49151,
                              mk3_reply(R"({"prodName":"PixLite A16-S Mk3","mac":"aa:bb:cc:dd:ee:ff",)"
                                        R"("nickname":"Stage","fwVer":"3.1.0"})"));
                    a.send_to("239.255.251.2", 49151, mk3_reply(R"({"mac":"00:1a:b6:02:c3:4f","ipAddr":"10.0.0.99"})"));
                    b.send_to("239.255.251.2", 49151, mk3_reply("{\"ipAddr\":\"10.0.0.20\"}\0\0trailing"));
                    b.send_to("239.255.251.2", 49151, mk3_reply(R"({"prodName":"Lone Mk3"})"));
                }
            }
        });
    }
    void TearDown() override {
        done_ = true;
        if (fakes_.joinable()) fakes_.join();
        NamespacePair::TearDown();
    }

    std::unique_ptr<UdpPeer> mk12_, mk12_sender_, mk3_listener_;
    std::vector<std::unique_ptr<UdpPeer>> mk3_senders_;
    std::vector<Bytes> mk12_requests_, mk3_requests_;
    std::atomic<bool> done_{false};
    std::thread fakes_;
};

TEST_F(AdvatekPair, BothGenerationsAreFoundAndMerged) {
    start_fakes();
    auto found = run_on(*pool_, run_advatek_discovery({"10.0.0.1", "10.0.0.255", 500}));
    done_ = true;
    fakes_.join();
    ASSERT_EQ(mk12_requests_.size(), 1u);
    EXPECT_EQ(mk12_requests_[0], (Bytes{'A', 'd', 'v', 'a', 't', 'e', 'c', 'h', 0, 0, 1, 6}));
    ASSERT_EQ(mk3_requests_.size(), 1u);
    EXPECT_EQ(mk3_requests_[0], Bytes(protocol::kAdvatekMk3Request.begin(), protocol::kAdvatekMk3Request.end()));

    EXPECT_EQ(protocol::advatek_controllers_json(found),
              R"([{"ip_adresse":"10.0.0.20","mac_adresse":"00:1A:B6:02:C3:4F","modell":"X1","firmware":"v8.1.2",)"
              R"("nickname":"","generation":"Mk1/Mk2","protokoll":"Art-Net","anzahl_outputs":16},)"
              R"({"ip_adresse":"10.0.0.21","mac_adresse":"AA:BB:CC:DD:EE:FF","modell":"PixLite A16-S Mk3",)"
              R"("firmware":"3.1.0","nickname":"Stage","generation":"Mk3","protokoll":"","anzahl_outputs":0},)"
              R"({"ip_adresse":"10.0.0.22","mac_adresse":"","modell":"Lone Mk3","firmware":"",)"
              R"("nickname":"","generation":"Mk3","protokoll":"","anzahl_outputs":0}])");
    for (const char* line : {"Advatek Mk1/Mk2 discovery sent via 10.0.0.1 to 10.0.0.255:49150",
                             "Advatek Mk3 (ADAR) discovery sent via 10.0.0.1 to 239.255.251.1:49151",
                             "Advatek Mk1/Mk2 controller found: X1 (00:1A:B6:02:C3:4F) at 10.0.0.20",
                             "Advatek Mk3 controller found: PixLite A16-S Mk3 ('Stage') at 10.0.0.21",
                             "Advatek discovery finished: 3 controller(s) found"})
        EXPECT_TRUE(log_.sink().contains(line)) << line;
}

TEST_F(AdvatekPair, AnInterfaceThatIsNoAddressFailsOnlyTheMk3Pass) {
    start_fakes();
    auto outcomes = run_on(*pool_, discover_advatek_controllers({"stage-lan", std::nullopt, 300}));
    ASSERT_FALSE(outcomes.mk3.ok());
    EXPECT_EQ(outcomes.mk3.error(), "Invalid interface IP 'stage-lan': invalid IPv4 address syntax");
    ASSERT_TRUE(outcomes.mk12.ok());
    // No broadcastAddr: only the limited broadcast, which has no route here.
    EXPECT_TRUE(outcomes.mk12->empty());
    auto merged = merge_advatek_outcomes(std::move(outcomes));
    EXPECT_TRUE(merged.empty());
    EXPECT_TRUE(log_.sink().contains(
        "Advatek discovery pass failed: Invalid interface IP 'stage-lan': invalid IPv4 address syntax"));
}

TEST_F(AdvatekPair, PortsTakenWithoutReuseFailBothPasses) {
    auto blockers = program_->within([] {
        std::vector<std::unique_ptr<UdpPeer>> held;
        held.push_back(std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49150, false, false, false}));
        held.push_back(std::make_unique<UdpPeer>(UdpPeer::Options{"0.0.0.0", 49151, false, false, false}));
        return held;
    });
    auto outcomes = run_on(*pool_, discover_advatek_controllers({"10.0.0.1", "10.0.0.255", 100}));
    ASSERT_FALSE(outcomes.mk12.ok());
    ASSERT_FALSE(outcomes.mk3.ok());
    EXPECT_EQ(outcomes.mk12.error(), "Bind to 0.0.0.0:49150 failed: Address already in use (os error 98)");
    EXPECT_EQ(outcomes.mk3.error(), "Bind to 0.0.0.0:49151 failed: Address already in use (os error 98)");
}

}  // namespace
}  // namespace glowmere::discovery
