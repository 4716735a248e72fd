// ArtPoll discovery on loopback: a fake node on 127.0.0.2 hears the poll and
// answers to the responder, which publishes on a channel of the test's own.
// Every poll stays on loopback (the second one goes to 127.255.255.255).

#include "discovery/artpoll_discovery.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/io_context.hpp>

#include "discovery/artpoll_responder.hpp"
#include "discovery/discovery_test_support.hpp"
#include "support/log_capture.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {
namespace {

using namespace testing;
using test::UdpPeer;
using U16s = std::vector<std::uint16_t>;

// The loopback network 0x7F000000 with its 24 host bits set.
constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFF;

// Discovery is shown a single interface. Its address is thus the one that counts as the machine's
// own when replies are sorted out, and the fake node's address does not.
platform::InterfaceLister loopback_only() { return fixed_interfaces({v4_interface("lo", 0x7F000001, 0xFF000000)}); }

// A poll goes from discovery to node_, the node's replies go to responder_, the responder
// publishes them on channel_, and discovery collects them there. Responder and discovery must
// therefore be given the same channel.
class DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResponderOptions options;
        // Port 0 takes a free port, so a real Art-Net program on this machine is not in the way.
        // The fake node asks the responder for the port it got.
        options.listen_port = 0;
        options.reply_port = 0;  // this responder's replies are not looked at
        options.interfaces = loopback_only();
        options.channel = channel_;
        auto opened = ArtPollResponder::open(pool_.executor(), options);
        ASSERT_TRUE(opened.ok()) << opened.error();
        responder_ = *opened;
        // Runs on the pool in the background until TearDown stops it.
        pool_.spawn(responder_->run());
    }
    void TearDown() override { responder_->stop(); }

    ArtPollDiscoveryOptions options() {
        ArtPollDiscoveryOptions o;
        // Polls go to the fake node's own port instead of a fixed one.
        o.poll_port = node_.port();
        o.limited_broadcast = kLoopbackBroadcast;
        o.interfaces = loopback_only();
        o.channel = channel_;
        return o;
    }
    // The fake node: waits for the poll, then sends these replies to the responder.
    std::thread answer_with(std::vector<Bytes> replies) {
        // The node's socket is bound since the fixture was built, so a poll sent before this
        // thread gets going waits in the socket. received_poll_ is written here without a lock:
        // join the thread before reading it.
        return std::thread([this, replies = std::move(replies)] {
            auto poll = node_.receive(5000);
            if (!poll) return;
            received_poll_ = poll->bytes;
            for (const auto& r : replies) node_.send_to("127.0.0.1", responder_->port(), r);
        });
    }

    // Members are destroyed in reverse order, so the capture declared first outlives the pool and
    // whatever its threads still log.
    log::ScopedCapture log_;
    platform::TaskPool pool_{2};
    std::shared_ptr<ArtPollReplyChannel> channel_ = std::make_shared<ArtPollReplyChannel>();
    std::shared_ptr<ArtPollResponder> responder_;
    UdpPeer node_{UdpPeer::Options{"127.0.0.2", 0, false, false, false}};
    Bytes received_poll_;
};

// Three replies must end up as one node. The second reply from the same address adds its
// universes, but the name and the port count of 3 stay as first heard.
TEST_F(DiscoveryTest, ListsTheFakeNodeMergesItsSecondReplyAndSkipsTheMachineItself) {
    FakeReply first;
    first.short_name = "FakeNode";
    first.num_ports = 3;
    // In a port type, bit 0x80 means output and 0x40 input. Port one is both and port two input
    // only, so the inputs are 1 and 2 and the single output is 0.
    first.port_types = {0xC0, 0x40, 0x00, 0x00};
    first.sw_in = {1, 2, 0, 0};
    first.sw_out = {0, 0, 0, 0};
    FakeReply second = first;
    second.short_name = "Renamed";
    second.num_ports = 2;
    second.port_types = {0x40, 0x40, 0x00, 0x00};
    // Inputs 2 and 3 join the earlier 1 and 2. Universe 2 occurs twice and is listed once, giving
    // 1, 2, 3.
    second.sw_in = {2, 3, 0, 0};
    FakeReply itself;
    itself.ip = {127, 0, 0, 1};  // a reply carrying one of the machine's addresses
    itself.short_name = "GlowmereStudio";
    auto node = answer_with({reply_bytes(first), reply_bytes(itself), reply_bytes(second)});

    auto nodes = run_on(pool_, discover_artnet_nodes({"10.9.9.9", "127.0.0.2", 400}, options()));
    // After this the poll bytes stored by the node's thread can be read.
    node.join();
    ASSERT_TRUE(nodes.ok()) << nodes.error();
    EXPECT_EQ(received_poll_, poll_bytes());
    ASSERT_EQ(nodes->size(), 1u);
    const auto& n = (*nodes)[0];
    EXPECT_EQ(n.ip_adresse, "127.0.0.2");
    EXPECT_EQ(n.kurzname, "FakeNode");
    EXPECT_EQ(n.universen_eingang, (U16s{1, 2, 3}));
    EXPECT_EQ(n.universen_ausgang, U16s{0});
    EXPECT_EQ(n.anzahl_ports, 3);
    EXPECT_EQ(n.firmware_version, "2.5");

    const std::string sent =
        "ArtPoll sent via 10.9.9.9 to 127.0.0.2:" + std::to_string(node_.port()) + " (timeout: 400ms)";
    EXPECT_TRUE(log_.sink().contains(sent)) << sent;
    EXPECT_TRUE(log_.sink().contains("Art-Net node found: FakeNode (127.0.0.2)"));
    EXPECT_TRUE(log_.sink().contains("ArtPoll discovery finished: 1 node(s) found"));
}

// The window is already over when collecting starts, so the list is empty, but that is a success
// and not an error. The first request field is no address here and the poll goes out regardless.
TEST_F(DiscoveryTest, TimeoutZeroReturnsAnEmptyListAtOnce) {
    auto nodes = run_on(pool_, discover_artnet_nodes({"x", "127.0.0.2", 0}, options()));
    ASSERT_TRUE(nodes.ok());
    EXPECT_TRUE(nodes->empty());
    EXPECT_TRUE(node_.receive(1000).has_value()) << "the poll still goes out";
    EXPECT_TRUE(log_.sink().contains("ArtPoll discovery finished: 0 node(s) found"));
}

TEST_F(DiscoveryTest, UnresolvableBroadcastAddressIsLoggedAndCollectingGoesOn) {
    for (std::string bad : {"", "no-such-host.invalid"}) {
        // Without clearing, the finishing line of the first round would satisfy the check in the
        // second.
        log_.sink().clear();
        auto nodes = run_on(pool_, discover_artnet_nodes({"x", bad, 50}, options()));
        ASSERT_TRUE(nodes.ok());
        bool warned = false;
        // Just the start of the message is compared, since what follows is the reason for the
        // failure. For the empty address the quoted part begins with the colon.
        const std::string prefix = "ArtPoll send to '" + bad + ":" + std::to_string(node_.port()) + "' failed: ";
        for (const auto& r : log_.sink().records())
            if (r.level == log::Level::Warn && r.message.rfind(prefix, 0) == 0) warned = true;
        EXPECT_TRUE(warned) << bad;
        EXPECT_TRUE(log_.sink().contains("ArtPoll discovery finished: 0 node(s) found"));
    }
}

TEST_F(DiscoveryTest, HugeTimeoutSaturatesInsteadOfOverflowing) {
    // With an overflowing deadline the window would be over before it began
    // and the node's answer would be missed; saturated, the window lasts until
    // the test closes the channel.
    auto node = answer_with({reply_bytes(FakeReply{})});
    // The channel closes once discovery has taken the node in (its log line).
    std::thread closer([this] {
        const auto taken_in = [this] {
            for (const auto& r : log_.sink().records())
                if (r.message.rfind("Art-Net node found: ", 0) == 0) return true;
            return false;
        };
        // If the node is not found, the channel is closed after five seconds all the same.
        // Otherwise discovery, with its practically endless window, would hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!taken_in() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        channel_->close();
    });
    // Blocks this thread until the other one closes the channel. The nodes gathered so far are
    // still returned as a success.
    auto nodes = run_on(pool_, discover_artnet_nodes({"x", "127.0.0.2", UINT64_MAX}, options()));
    node.join();
    closer.join();
    ASSERT_TRUE(nodes.ok());
    ASSERT_EQ(nodes->size(), 1u);
    EXPECT_EQ((*nodes)[0].ip_adresse, "127.0.0.2");
}

// With room for 4 replies and 10 published at once, the oldest 6 are dropped and numbers 7 to 10
// remain. The loss is logged and does not end the discovery.
TEST(ArtPollDiscoveryLag, AReceiverThatFallsBehindIsToldAndKeepsTheRest) {
    log::ScopedCapture log;
    boost::asio::io_context io;  // nothing runs while the test publishes
    auto channel = std::make_shared<ArtPollReplyChannel>(4);
    // Receives the polls so that they have somewhere to go; it does not answer.
    UdpPeer sink;
    ArtPollDiscoveryOptions options;
    options.poll_port = sink.port();
    options.limited_broadcast = kLoopbackBroadcast;
    options.interfaces = loopback_only();
    options.channel = channel;
    std::optional<util::Result<std::vector<protocol::ArtNetNode>>> result;
    // The coroutine refers to locals of the test. They stay valid because io.run() below returns
    // only after it has finished.
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
            DiscoveryRequest request{"x", "127.0.0.1", 300};
            auto discovering = discover_artnet_nodes(std::move(request), options);
            result.emplace(co_await std::move(discovering));
        },
        boost::asio::detached);
    while (channel->receiver_count() == 0) io.run_one();
    // The loop above ran the context just until discovery was listening on the channel. Publishing
    // earlier would reach no receiver, and with the context now idle nothing is taken out between
    // the replies, so the overflow is certain.
    for (int i = 1; i <= 10; ++i) {
        protocol::ArtNetNode n;
        n.ip_adresse = "10.0.0." + std::to_string(i);
        n.kurzname = "n" + std::to_string(i);
        channel->publish(n);
    }
    // Lets discovery go on: it reads what is left, and ends when its window of 300 ms is over.
    io.run();
    ASSERT_TRUE(result && result->ok());
    std::vector<std::string> addresses;
    for (const auto& n : result->value()) addresses.push_back(n.ip_adresse);
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.7", "10.0.0.8", "10.0.0.9", "10.0.0.10"}));
    EXPECT_TRUE(log.sink().contains("ArtPoll discovery lagged, 6 replies dropped"));
}

}  // namespace
}  // namespace glowmere::discovery
