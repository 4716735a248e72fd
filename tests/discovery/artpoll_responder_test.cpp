// The responder on loopback, with ports of the test's choosing and a fake
// interface list so the answers are the same on every machine.

#include "discovery/artpoll_responder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "discovery/discovery_test_support.hpp"
#include "support/log_capture.hpp"
#include "support/udp_peer.hpp"
#include "util/log.hpp"

namespace glowmere::discovery {
namespace {

using namespace testing;
using test::UdpPeer;

constexpr std::uint32_t kLoopback = 0x7F000001;

// Polls leave from poller_ and answers are awaited on peer_, so a reply sent back to the poll's
// source port would be missed and fail the test. Members are destroyed in reverse order: the
// responder handle goes first, while the pool still exists, and the log capture goes last.
class ResponderTest : public ::testing::Test {
protected:
    // Starts a responder on a free port whose replies go to the peer's port;
    // `before_run` may tamper with it first.
    void start(platform::InterfaceLister interfaces, const std::function<void(ArtPollResponder&)>& before_run = {}) {
        ResponderOptions options;
        options.version = NodeVersion{1, 0};
        // Port 0 lets the system pick a free one, which is why send() asks the responder for its
        // port.
        options.listen_port = 0;
        options.reply_port = peer_.port();
        options.interfaces = std::move(interfaces);
        options.channel = channel_;
        auto opened = ArtPollResponder::open(pool_.executor(), std::move(options));
        // A failed ASSERT here leaves start() but not the calling test; it keeps the error from
        // being dereferenced and responder_ stays null, which TearDown allows for.
        ASSERT_TRUE(opened.ok()) << opened.error();
        responder_ = *opened;
        // Must come before run() is spawned, so the change is in place before the first receive.
        if (before_run) before_run(*responder_);
        pool_.spawn(responder_->run());
    }
    void TearDown() override {
        if (responder_) responder_->stop();
    }
    void send(const Bytes& bytes) { ASSERT_TRUE(poller_.send_to("127.0.0.1", responder_->port(), bytes)); }

    log::ScopedCapture log_;
    platform::TaskPool pool_{2};
    std::shared_ptr<ArtPollReplyChannel> channel_ = std::make_shared<ArtPollReplyChannel>();
    UdpPeer peer_;    // where replies arrive (the "6454" of the poller)
    UdpPeer poller_;  // where polls come from (another port)
    std::shared_ptr<ArtPollResponder> responder_;
};

TEST_F(ResponderTest, AnswersAPollAtThePollersArtNetPortWithTheWholeReply) {
    start(fixed_interfaces({v4_interface("lo", kLoopback, 0xFF000000)}));
    send(poll_bytes());
    auto reply = peer_.receive();
    ASSERT_TRUE(reply) << "no reply";
    // Asserted rather than expected, because the fixed offsets below, up to 200, rely on the
    // length.
    ASSERT_EQ(reply->bytes.size(), 239u);
    EXPECT_EQ(reply->sender_port, responder_->port());
    // Multi-byte fields differ in order: the opcode 0x2100 and the port 0x1936 (6454) stand low
    // byte first, the address in network order. The port field says 6454 although this responder
    // listens elsewhere. The last two bytes are version 1.0 from the options.
    EXPECT_EQ((Bytes(reply->bytes.begin(), reply->bytes.begin() + 18)),
              (Bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x21, 127, 0, 0, 1, 0x36, 0x19, 1, 0}));
    // The name has 14 characters, so it fills bytes 26 to 39 exactly.
    const std::string short_name(reply->bytes.begin() + 26, reply->bytes.begin() + 40);
    EXPECT_EQ(short_name, "GlowmereStudio");
    EXPECT_EQ(reply->bytes[200], 1);  // StController
}

TEST_F(ResponderTest, PollerOnNoLocalSubnetGetsAddressZero) {
    start(fixed_interfaces({v4_interface("en0", 0xC0A8010A, 0xFFFFFF00, 0xC0A801FF)}));
    send(poll_bytes());
    auto reply = peer_.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ((Bytes(reply->bytes.begin() + 10, reply->bytes.begin() + 14)), (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(peer_.receive(100) == std::nullopt);  // no broadcast copy
}

TEST_F(ResponderTest, UnreadableInterfaceListGivesAddressZero) {
    // The lister itself fails here, unlike an empty or unmatched list; the poll must still be
    // answered.
    start([] { return util::Result<std::vector<platform::InterfaceAddress>>(util::Err("no list")); });
    send(poll_bytes());
    auto reply = peer_.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes[10], 0);
    EXPECT_TRUE(log_.sink().records().empty() ||
                log_.sink().records().back().level != log::Level::Warn);  // no line for it
}

TEST_F(ResponderTest, MalformedAndForeignDatagramsAreDroppedSilently) {
    start(fixed_interfaces({v4_interface("lo", kLoopback, 0xFF000000)}));
    auto receiver = channel_->subscribe(pool_.executor());
    const Bytes poll = poll_bytes();
    Bytes wrong_id = poll;
    wrong_id[0] = 'a';
    // In turn: a poll cut to 13 bytes, a wrong first ID letter, a header with other opcode bytes,
    // a reply of 234 bytes instead of 239, an empty datagram, and 2000 bytes without an Art-Net
    // ID. The empty one is legal in UDP and must not be taken for the end of a stream.
    for (const Bytes& d : {Bytes(poll.begin(), poll.begin() + 13), wrong_id, artnet_header(0x00, 0x50, 530),
                           reply_bytes({}, 234), Bytes{}, Bytes(2000, 0x41)})
        send(d);
    // Sent last from the same socket, so it queues behind the bad ones. Waiting for its answer
    // first gives the checks for silence below their meaning.
    send(poll_bytes());  // still alive afterwards: answered once
    ASSERT_TRUE(peer_.receive());
    EXPECT_FALSE(peer_.receive(100));
    EXPECT_FALSE(receiver->try_receive());
    EXPECT_TRUE(log_.sink().records().empty());
}

TEST_F(ResponderTest, PublishesEveryReplyItHears) {
    start(fixed_interfaces({v4_interface("lo", kLoopback, 0xFF000000)}));
    // Subscribed before anything is sent, since the channel discards records that have no
    // receiver.
    auto receiver = channel_->subscribe(pool_.executor());
    FakeReply r;
    r.short_name = "Fake";
    r.num_ports = 1;
    // 0x80 marks the first port as an output, so its sw_out value 3 has to appear as output
    // universe 3.
    r.port_types[0] = 0x80;
    r.sw_out[0] = 3;
    r.mac = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    send(reply_bytes(r));
    r.ip = {10, 0, 0, 42};
    send(reply_bytes(r, 300));  // longer than 239: decoded too

    std::vector<protocol::ArtNetNode> nodes;
    // The records arrive from pool threads, so the test polls: at most 200 rounds with 10 ms after
    // each one that brings no node, about two seconds. A record read costs no pause.
    for (int i = 0; i < 200 && nodes.size() < 2; ++i) {
        if (auto got = receiver->try_receive(); got && std::holds_alternative<protocol::ArtNetNode>(*got))
            nodes.push_back(std::get<protocol::ArtNetNode>(*got));
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].ip_adresse, "127.0.0.1");  // address field 0.0.0.0: the sender's
    EXPECT_EQ(nodes[0].kurzname, "Fake");
    EXPECT_EQ(nodes[0].mac_adresse, "DE:AD:BE:EF:00:01");
    EXPECT_EQ(nodes[0].firmware_version, "2.5");
    EXPECT_EQ(nodes[0].universen_ausgang, std::vector<std::uint16_t>{3});
    EXPECT_EQ(nodes[1].ip_adresse, "10.0.0.42");
    EXPECT_EQ(responder_->replies_heard(), 2u);
    EXPECT_FALSE(peer_.receive(50));  // replies are not answered
}

TEST_F(ResponderTest, StopEndsTheTask) {
    start(fixed_interfaces({}));
    std::atomic<bool> ended{false};
    // The lambda captures nothing and takes its data as parameters: those live in the coroutine
    // frame, while captures would die with the temporary lambda at the end of this statement,
    // possibly before the task has run.
    pool_.spawn([](std::shared_ptr<ArtPollResponder> r, std::atomic<bool>& flag) -> boost::asio::awaitable<void> {
        auto running = r->run();
        co_await std::move(running);
        flag = true;
    }(responder_, ended));
    // The pool may not have begun the second run() yet. The flag must turn true in either order,
    // so a stop that comes first has to count too.
    responder_->stop();
    for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);
}

TEST_F(ResponderTest, PersistentReceiveErrorBacksOffInsteadOfSpinning) {
    // Put a non-socket under the descriptor: every receive fails at once.
    start(fixed_interfaces({}), [](ArtPollResponder& r) {
        // dup3 closes the socket and puts /dev/null under the same descriptor number, so the
        // responder goes on using that number and its receives fail with "not a socket". The extra
        // descriptor is then no longer needed.
        const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(null_fd, 0);
        ::dup3(null_fd, r.native_handle(), O_CLOEXEC);
        ::close(null_fd);
    });
    // Wait for the third failed receive (two pauses, 10 and 20 ms, lie before
    // it), then count at once: a loop without a pause has written thousands by then.
    const auto recv_errors = [this] {
        std::size_t n = 0;
        // rfind with position 0 can match only at the very start, which makes it a prefix test;
        // other log lines are not counted.
        for (const auto& r : log_.sink().records())
            if (r.message.rfind("ArtPoll responder recv error: ", 0) == 0) ++n;
        return n;
    };
    // Bounds the wait: if too few errors ever appear, the loop still ends and the counts below
    // decide.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recv_errors() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::size_t errors = 0;
    std::string first;
    for (const auto& r : log_.sink().records()) {
        if (r.message.rfind("ArtPoll responder recv error: ", 0) != 0) continue;
        if (errors++ == 0) first = r.message;
        EXPECT_EQ(r.level, log::Level::Warn);
        EXPECT_EQ(r.target, "artnet");
    }
    // Back-off of 10, 20, 40, 80, 160 ms: a handful of lines, where a loop
    // without a pause writes thousands in the same time.
    EXPECT_GE(errors, 1u);
    // With doubling pauses the third error comes after 30 ms, the fourth after 70 and the fifth
    // after 150. Twelve leaves room for a slow machine between the wait and the count.
    EXPECT_LE(errors, 12u);
    EXPECT_EQ(first, "ArtPoll responder recv error: Socket operation on non-socket (os error 88)");
}

TEST(ResponderSetUp, PortTakenWithoutReuseFailsTheBindStep) {
    // The holder keeps its system-chosen port until the test ends. Linux shares a UDP port only if
    // both sockets ask for reuse, so the responder's own settings cannot get it past this one.
    UdpPeer holder(UdpPeer::Options{"0.0.0.0", 0, false, false, false});
    platform::TaskPool pool(1);
    ResponderOptions options;
    options.listen_port = holder.port();
    auto opened = ArtPollResponder::open(pool.executor(), options);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "Responder bind to '0.0.0.0:" + std::to_string(holder.port()) +
                                  "' failed: Address already in use (os error 98)");

    options.channel = std::make_shared<ArtPollReplyChannel>();
    // The coroutine entry point must hand back the set-up failure as its status, with the same
    // text as open(), instead of throwing or waiting.
    const util::Status status = run_on(pool, run_artpoll_responder(options));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), opened.error());
}

TEST(ResponderSetUp, LogsWhereItListensAndHandsItselfOver) {
    log::ScopedCapture log;
    platform::TaskPool pool(1);
    // The temporary peer is destroyed at the end of this statement, which releases the port. A
    // number fixed beforehand shows that the configured port is the one bound, reported and
    // logged.
    const std::uint16_t port = UdpPeer().port();  // free a moment ago
    ResponderOptions options;
    options.listen_port = port;
    options.channel = std::make_shared<ArtPollReplyChannel>();
    // Two promises for two moments: the first is set once the responder is open, the second when
    // its run has ended.
    std::promise<std::shared_ptr<ArtPollResponder>> opened;
    std::promise<util::Status> ended;
    boost::asio::co_spawn(
        pool.executor(),
        [&]() -> boost::asio::awaitable<void> {
            // The callback is the test's only way to the responder, which is created inside the
            // coroutine and is needed for stop().
            auto run = run_artpoll_responder(options, [&](auto r) { opened.set_value(r); });
            ended.set_value(co_await std::move(run));
        },
        boost::asio::detached);
    auto opened_future = opened.get_future();
    // A limited wait, so a set-up that fails without calling back ends in a message and not in a
    // hang.
    ASSERT_EQ(opened_future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "not opened";
    auto responder = opened_future.get();
    EXPECT_EQ(responder->port(), port);
    EXPECT_TRUE(
        log.sink().contains("ArtPoll responder listening on 0.0.0.0:" + std::to_string(port) + " (OEM 0x00FF)"));
    // Has to precede the get() below, which blocks until the run returns. That wait also keeps the
    // promises and options alive while the coroutine still refers to them.
    responder->stop();
    EXPECT_TRUE(ended.get_future().get().ok());
}

}  // namespace
}  // namespace glowmere::discovery
