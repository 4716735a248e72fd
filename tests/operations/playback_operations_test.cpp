/*
 * Drives playback_snapshot to its end on a private io_context and checks either the snapshot it
 * returns or the kind of error it fails with. The tests stand in for the render loop: they keep
 * the receiving end of the queue and answer the query, ignore it or throw it away. Because the
 * helper blocks the test thread until the coroutine is done, an answer or a drop has to come from
 * a second thread.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "engine/timeline/sequence.hpp"
#include "operations/playback_operations.hpp"
#include "support/services_with_render.hpp"

using namespace glowmere;
using namespace glowmere::operations;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using glowmere::testing::services_with_render;

namespace {

OpResult<engine::PlaybackSnapshot> snapshot_with(ServicesHandle services, std::chrono::milliseconds limit) {
    asio::io_context context;
    auto future = asio::co_spawn(
        context,
        [](ServicesHandle s,
           std::chrono::milliseconds l) -> asio::awaitable<std::optional<OpResult<engine::PlaybackSnapshot>>> {
            // Services and limit arrive as parameters, not captures: parameters live in the
            // coroutine frame, while the lambda object is gone before the coroutine resumes. The
            // optional gives co_spawn a default-constructible result, whatever OpResult offers.
            auto result = co_await playback_snapshot(std::move(s), l);
            co_return std::move(result);
        }(std::move(services), limit),
        asio::use_future);
    // Returns once the coroutine has finished, so get() below does not block.
    context.run();
    return std::move(*future.get());
}

}  // namespace

TEST(PlaybackSnapshot, AnswerArrives) {
    auto [sender, receiver] = engine::make_render_queue();
    auto services = services_with_render(RenderLink(sender));
    // Stands in for the render loop: answers the one query it receives.
    std::thread render([&receiver] {
        while (true) {
            auto received = engine::try_recv_render_command(receiver);
            if (!received.message) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            auto* query = std::get_if<engine::GetPlaybackSnapshot>(&*received.message);
            ASSERT_NE(query, nullptr);
            engine::PlaybackSnapshot snapshot;
            snapshot.position_ms = 1500;
            snapshot.state = engine::PlaybackState::Paused;
            snapshot.active_segment_ids = {"s1"};
            query->reply.set_value(std::move(snapshot));
            return;
        }
    });
    auto result = snapshot_with(services, 5000ms);
    // Joined before the first ASSERT, which may leave the test: destroying a joinable thread would
    // end the program.
    render.join();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->position_ms, 1500u);
    EXPECT_EQ(result->state, engine::PlaybackState::Paused);
    EXPECT_EQ(result->active_segment_ids, std::vector<std::string>{"s1"});
}

TEST(PlaybackSnapshot, Failures) {
    // No render loop.
    auto none = make_services(ServicesInit{});
    EXPECT_EQ(snapshot_with(none, 50ms).error().kind, ErrorKind::RenderLoopMissing);

    // A render loop that never answers: the time limit ends the wait.
    auto [sender, receiver] = engine::make_render_queue();
    auto silent = services_with_render(RenderLink(sender));
    EXPECT_EQ(snapshot_with(silent, 50ms).error().kind, ErrorKind::ReplyTimedOut);

    // A render loop that drops the query unanswered.
    auto [drop_sender, drop_receiver] = engine::make_render_queue();
    auto dropping = services_with_render(RenderLink(drop_sender));
    std::thread dropper([&drop_receiver] {
        // Bounded, so the thread ends and can be joined even if no query arrives.
        for (int i = 0; i < 5000; ++i) {
            if (engine::try_recv_render_command(drop_receiver).message) return;  // the reply is destroyed unanswered
            std::this_thread::sleep_for(1ms);
        }
    });
    // The long limit keeps a timeout from arriving before the drop.
    EXPECT_EQ(snapshot_with(dropping, 5000ms).error().kind, ErrorKind::ReplyDropped);
    dropper.join();
}
