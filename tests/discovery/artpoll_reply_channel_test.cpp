/*
 * Checks the channel that hands decoded Art-Net nodes from publishers to subscribed receivers. The
 * tests publish first and then read, either with try_receive, which gives nothing when no record
 * waits, or with a coroutine that waits until a deadline. A read can also yield a lag notice, a
 * closed notice or a timeout in place of a node, so the helpers test which kind arrived before
 * taking it out.
 */
#include "discovery/artpoll_reply_channel.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

namespace glowmere::discovery {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

protocol::ArtNetNode node(int n) {
    protocol::ArtNetNode r;
    r.ip_adresse = "10.0.0." + std::to_string(n);
    return r;
}

std::string address_of(const std::optional<Received>& r) {
    if (!r || !std::holds_alternative<protocol::ArtNetNode>(*r)) return "<none>";
    return std::get<protocol::ArtNetNode>(*r).ip_adresse;
}

TEST(ArtPollReplyChannel, RecordsWithoutReceiversAreDiscarded) {
    asio::io_context io;
    ArtPollReplyChannel channel;
    EXPECT_EQ(channel.publish(node(1)), 0u);
    auto receiver = channel.subscribe(io.get_executor());
    EXPECT_FALSE(receiver->try_receive().has_value());  // published before subscribing
    EXPECT_EQ(channel.publish(node(2)), 1u);
    EXPECT_EQ(address_of(receiver->try_receive()), "10.0.0.2");
    EXPECT_FALSE(receiver->try_receive().has_value());
}

TEST(ArtPollReplyChannel, EveryReceiverGetsEveryRecord) {
    asio::io_context io;
    ArtPollReplyChannel channel;
    auto a = channel.subscribe(io.get_executor());
    auto b = channel.subscribe(io.get_executor());
    EXPECT_EQ(channel.receiver_count(), 2u);
    channel.publish(node(1));
    channel.publish(node(2));
    EXPECT_EQ(address_of(a->try_receive()), "10.0.0.1");
    EXPECT_EQ(address_of(a->try_receive()), "10.0.0.2");
    EXPECT_EQ(address_of(b->try_receive()), "10.0.0.1");
    // Dropped while b still has its second record unread: the count must fall and b's backlog must
    // survive.
    a.reset();
    EXPECT_EQ(channel.receiver_count(), 1u);
    EXPECT_EQ(address_of(b->try_receive()), "10.0.0.2");
}

TEST(ArtPollReplyChannel, LaggingReceiverLosesTheOldestAndIsToldHowMany) {
    asio::io_context io;
    ArtPollReplyChannel channel(256);
    auto receiver = channel.subscribe(io.get_executor());
    for (int i = 0; i < 300; ++i) channel.publish(node(i));
    auto first = receiver->try_receive();
    ASSERT_TRUE(first && std::holds_alternative<Lagged>(*first));
    // 300 records into room for 256 push out 300 - 256 = 44, numbers 0 to 43. The notice comes
    // first, then 44 to 299 in order.
    EXPECT_EQ(std::get<Lagged>(*first).dropped, 44u);
    for (int i = 44; i < 300; ++i) ASSERT_EQ(address_of(receiver->try_receive()), "10.0.0." + std::to_string(i));
    EXPECT_FALSE(receiver->try_receive().has_value());
}

TEST(ArtPollReplyChannel, ClosedAfterTheRestIsRead) {
    asio::io_context io;
    ArtPollReplyChannel channel;
    auto receiver = channel.subscribe(io.get_executor());
    channel.publish(node(1));
    channel.close();
    EXPECT_EQ(channel.publish(node(2)), 0u);
    EXPECT_EQ(address_of(receiver->try_receive()), "10.0.0.1");
    auto closed = receiver->try_receive();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(std::holds_alternative<ChannelClosed>(*closed));
}

// Runs the wait on the calling thread. The coroutine may refer to these locals because io.run()
// returns once it has finished.
Received wait(asio::io_context& io, ArtPollReplyReceiver& receiver, Clock::time_point deadline) {
    std::optional<Received> out;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto waiting = receiver.receive_until(deadline);
            out = co_await std::move(waiting);
        },
        asio::detached);
    io.run();
    // A context that ran out of work stays stopped; without the restart a second wait on it would
    // return at once with no result.
    io.restart();
    return std::move(*out);
}

TEST(ArtPollReplyChannel, WaitEndsAtTheDeadline) {
    asio::io_context io;
    ArtPollReplyChannel channel;
    auto receiver = channel.subscribe(io.get_executor());
    EXPECT_TRUE(std::holds_alternative<ReceiveTimedOut>(wait(io, *receiver, Clock::now())));
    EXPECT_TRUE(
        std::holds_alternative<ReceiveTimedOut>(wait(io, *receiver, Clock::now() + std::chrono::milliseconds(20))));
}

TEST(ArtPollReplyChannel, PublishFromAnotherThreadWakesAWaitWithoutEnd) {
    asio::io_context io;
    ArtPollReplyChannel channel;
    // Subscribing before the thread starts keeps the record even if it is published before the
    // wait begins.
    auto receiver = channel.subscribe(io.get_executor());
    std::thread publisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        channel.publish(node(7));
    });
    const Received received = wait(io, *receiver, Clock::time_point::max());
    // Joined before the assertion, because a failed ASSERT leaves the function and destroying a
    // joinable std::thread terminates the process.
    publisher.join();
    ASSERT_TRUE(std::holds_alternative<protocol::ArtNetNode>(received));
    EXPECT_EQ(std::get<protocol::ArtNetNode>(received).ip_adresse, "10.0.0.7");
}

TEST(ArtPollReplyChannel, ProcessWideChannelIsOneAndTheSame) {
    const auto& first = artpoll_reply_channel();
    const auto& second = artpoll_reply_channel();
    EXPECT_EQ(first.get(), second.get());
    // Needed as well, since two null pointers would pass the comparison above.
    ASSERT_NE(first, nullptr);
}

}  // namespace
}  // namespace glowmere::discovery
