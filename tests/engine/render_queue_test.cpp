/*
 * Checks the channel that carries commands to the render loop, using both of its ends directly and
 * no loop. A sender can try once, block its thread until there is room, or wait in a coroutine;
 * the outcome says whether the message was sent, found the queue full or found it closed. The
 * receiver takes messages in order until the queue is empty or closed. Two values are treated
 * specially: seeks in a row share one place, and the master brightness travels outside the queue.
 * Small capacities let a test fill the queue with one or two sends.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <thread>

#include "engine/render_queue.hpp"
#include "engine/render_queue_async.hpp"
#include "support/render_send_blocking.hpp"
#include "test_effect.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using namespace std::chrono_literals;

namespace {

// The render function is left empty because nothing here renders; the probe is there to count when
// the effect instance is released.
RenderCommand start_with_probe(std::shared_ptr<engine_test::EffectProbe> probe, std::string id = "slot-1") {
    return StartEffect{std::move(id),
                       "regenbogen",
                       std::nullopt,
                       std::make_unique<engine_test::TestEffect>(engine_test::TestEffect::RenderFn{}, probe),
                       {},
                       {}};
}

}  // namespace

// A refused message is not lost: the outcome owns it, so the caller decides where the effect
// instance is destroyed. The probe shows 0 releases while the outcome lives and 1 after its scope
// ends.
TEST(RenderQueue, FullQueueHandsBackTheMessageAndReleasesItsInstance) {
    auto [sender, receiver] = make_render_queue();
    // 256 is the default capacity, so the next send is the first one refused.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(try_send_render_command(sender, PlaySequence{}).sent());

    auto probe = std::make_shared<engine_test::EffectProbe>();
    {
        auto outcome = try_send_render_command(sender, start_with_probe(probe));
        EXPECT_EQ(outcome.status, QueueSendStatus::Full);
        EXPECT_EQ(outcome.reason(), "no available capacity");
        ASSERT_TRUE(outcome.rejected.has_value());
        EXPECT_TRUE(std::holds_alternative<StartEffect>(*outcome.rejected));
        EXPECT_EQ(probe->released.load(), 0);
    }
    EXPECT_EQ(probe->released.load(), 1);
}

TEST(RenderQueue, MessagesArriveInOrderAndStayReceivableAfterTheLastSender) {
    auto [sender, receiver] = make_render_queue();
    ASSERT_TRUE(try_send_render_command(sender, SetTargetFps{30}).sent());
    ASSERT_TRUE(try_send_render_command(sender, SetTargetFps{31}).sent());
    { RenderSender copy = sender; }  // a released copy does not close the queue
    // Drops the last sender. Closed is reported only after both queued messages have been taken,
    // so commands sent just before a sender goes away still arrive.
    sender = RenderSender{};

    for (std::uint32_t fps : {30u, 31u}) {
        auto got = try_recv_render_command(receiver);
        ASSERT_EQ(got.status, RecvStatus::Message);
        EXPECT_EQ(std::get<SetTargetFps>(*got.message).fps, fps);
    }
    EXPECT_EQ(try_recv_render_command(receiver).status, RecvStatus::Closed);
}

TEST(RenderQueue, EmptyWhileASenderRemains) {
    // The sender is unused but must stay in scope: without it the status would be Closed, not
    // Empty.
    auto [sender, receiver] = make_render_queue();
    EXPECT_EQ(try_recv_render_command(receiver).status, RecvStatus::Empty);
}

TEST(RenderQueue, ReleasedReceiverClosesSendsAndBreaksQueuedQueries) {
    auto [sender, receiver] = make_render_queue();
    std::promise<std::vector<ActiveEffectInfo>> promise;
    auto answer = promise.get_future();
    ASSERT_TRUE(try_send_render_command(sender, GetActiveEffects{std::move(promise)}).sent());
    // Releasing the receiver destroys the queued commands and with them the promise, so the
    // requester gets an exception instead of waiting for an answer that cannot come.
    receiver.release();

    EXPECT_THROW(answer.get(), std::future_error);
    auto outcome = try_send_render_command(sender, PlaySequence{});
    EXPECT_EQ(outcome.status, QueueSendStatus::Closed);
    EXPECT_EQ(outcome.reason(), "channel closed");
    // The blocking send has to notice the closed queue as well; waiting for room would never end.
    EXPECT_EQ(send_render_command_blocking(sender, PlaySequence{}).status, QueueSendStatus::Closed);
}

TEST(RenderQueue, WaitingSendCompletesOnceOneMessageIsDrained) {
    auto [sender, receiver] = make_render_queue(2);
    ASSERT_TRUE(try_send_render_command(sender, SetTargetFps{1}).sent());
    ASSERT_TRUE(try_send_render_command(sender, SetTargetFps{2}).sent());

    // The lambda owns its own copy of the sender, so the other thread does not touch the one in
    // the test.
    auto waiting = std::async(
        std::launch::async, [s = sender]() mutable { return send_render_command_blocking(s, SetTargetFps{3}).status; });
    // Still waiting after 20 ms: both places are taken. Draining one message below is enough to
    // let the third in.
    EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
    ASSERT_EQ(try_recv_render_command(receiver).status, RecvStatus::Message);
    EXPECT_EQ(waiting.get(), QueueSendStatus::Sent);
}

TEST(RenderQueue, AsyncSendWaitsForRoomWithoutBlockingItsThread) {
    auto [sender, receiver] = make_render_queue(1);
    ASSERT_TRUE(try_send_render_command(sender, SetTargetFps{1}).sent());

    boost::asio::io_context io;
    auto result =
        boost::asio::co_spawn(io, send_render_command_async(sender, SetTargetFps{2}), boost::asio::use_future);
    // The coroutine makes progress only while io.run() is executing, so it gets a thread of its
    // own and the test thread can drain the queue meanwhile.
    std::thread runner([&] { io.run(); });
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    ASSERT_EQ(try_recv_render_command(receiver).status, RecvStatus::Message);
    EXPECT_EQ(result.get().status, QueueSendStatus::Sent);
    // run() returns once the finished coroutine leaves the context without work, so the join
    // cannot come before the result.
    runner.join();

    auto got = try_recv_render_command(receiver);
    ASSERT_EQ(got.status, RecvStatus::Message);
    EXPECT_EQ(std::get<SetTargetFps>(*got.message).fps, 2u);
}

TEST(RenderQueue, AsyncSendReportsClosedWhenTheRenderThreadIsGone) {
    auto [sender, receiver] = make_render_queue(1);
    receiver.release();
    boost::asio::io_context io;
    auto result =
        boost::asio::co_spawn(io, send_render_command_async(sender, SetTargetFps{2}), boost::asio::use_future);
    // Runs on the test thread, which works because a closed queue completes the send; a send that
    // kept waiting would hang the test here.
    io.run();
    auto outcome = result.get();
    EXPECT_EQ(outcome.status, QueueSendStatus::Closed);
    EXPECT_TRUE(outcome.rejected.has_value());
}

namespace {

// Empties the queue and returns the seek positions in order, stopping at either Empty or Closed.
// With kinds given, it also notes where the other commands lay between the seeks.
std::vector<std::uint64_t> drained_seeks(RenderReceiver& receiver, std::vector<std::string>* kinds = nullptr) {
    std::vector<std::uint64_t> seeks;
    for (;;) {
        auto got = try_recv_render_command(receiver);
        if (got.status != RecvStatus::Message) return seeks;
        if (const auto* seek = std::get_if<SetSequencePosition>(&*got.message)) {
            seeks.push_back(seek->position_ms);
            if (kinds) kinds->push_back("seek");
        } else if (kinds) {
            kinds->push_back(std::holds_alternative<StopSequence>(*got.message) ? "stop" : "other");
        }
    }
}

}  // namespace

// A seek replaces the newest message if that is a seek too, so 1000 of them fill one place and the
// last position wins. The stop in between ends the run: 7 and 8 merge behind it, but never with
// the 1000 before it, since that would reorder the commands.
TEST(RenderQueue, SeeksInARowTakeOnePlaceAndKeepTheirOrderWithOtherCommands) {
    auto [sender, receiver] = make_render_queue(4);
    for (std::uint64_t ms = 1; ms <= 1000; ++ms) ASSERT_TRUE(try_send_seek(sender, SetSequencePosition{ms}).sent());
    EXPECT_EQ(sender.queued(), 1u);
    ASSERT_TRUE(try_send_render_command(sender, StopSequence{}).sent());
    ASSERT_TRUE(try_send_seek(sender, SetSequencePosition{7}).sent());
    ASSERT_TRUE(try_send_seek(sender, SetSequencePosition{8}).sent());
    std::vector<std::string> kinds;
    EXPECT_EQ(drained_seeks(receiver, &kinds), (std::vector<std::uint64_t>{1000, 8}));
    EXPECT_EQ(kinds, (std::vector<std::string>{"seek", "stop", "seek"}));
}

TEST(RenderQueue, ASeekStillFindsRoomBehindASeekInAFullQueue) {
    auto [sender, receiver] = make_render_queue(2);
    ASSERT_TRUE(try_send_render_command(sender, StopSequence{}).sent());
    ASSERT_TRUE(try_send_seek(sender, SetSequencePosition{1}).sent());
    // Full, but the newest message is a seek: the new seek takes its place.
    EXPECT_TRUE(try_send_seek(sender, SetSequencePosition{2}).sent());
    // Full with another command newest: refused like any message.
    auto [other_sender, other_receiver] = make_render_queue(1);
    ASSERT_TRUE(try_send_render_command(other_sender, StopSequence{}).sent());
    const auto refused = try_send_seek(other_sender, SetSequencePosition{3});
    EXPECT_EQ(refused.status, QueueSendStatus::Full);
    // Position 1 was overwritten by 2. The stop is in the queue as well but is not listed, because
    // no kinds vector is passed.
    EXPECT_EQ(drained_seeks(receiver), (std::vector<std::uint64_t>{2}));

    receiver.release();
    EXPECT_EQ(try_send_seek(sender, SetSequencePosition{4}).status, QueueSendStatus::Closed);
}

// The single place in the queue is taken, yet both values get through. Copies of a sender write to
// the same value, the latest one wins, and the write count rises with each publish, so a reader
// can tell a repeated value from no new one.
TEST(RenderQueue, TheMasterBrightnessTravelsBesideTheQueue) {
    auto [sender, receiver] = make_render_queue(1);
    EXPECT_EQ(receiver.latest_master_brightness()->value, 1.0f);  // the render loop's start value
    EXPECT_EQ(receiver.latest_master_brightness()->writes, 0u);
    ASSERT_TRUE(try_send_render_command(sender, StopSequence{}).sent());  // queue full
    RenderSender copy = sender;
    EXPECT_EQ(copy.publish_master_brightness(0.25f), QueueSendStatus::Sent);
    EXPECT_EQ(sender.publish_master_brightness(0.5f), QueueSendStatus::Sent);
    EXPECT_EQ(receiver.latest_master_brightness()->value, 0.5f);
    EXPECT_EQ(receiver.latest_master_brightness()->writes, 2u);
    EXPECT_EQ(sender.queued(), 1u);

    receiver.release();
    EXPECT_EQ(sender.publish_master_brightness(0.75f), QueueSendStatus::Closed);
    // A default-constructed sender has no queue behind it and reports Closed like one whose
    // receiver is gone.
    EXPECT_EQ(RenderSender{}.publish_master_brightness(0.75f), QueueSendStatus::Closed);
}
