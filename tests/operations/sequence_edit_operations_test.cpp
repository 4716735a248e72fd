/*
 * Sends sequence edits through edit_sequence and checks the status that comes back. One test talks
 * to a real render loop on its own thread, so refusals carry that loop's text. The other builds
 * bare queues by hand to bring about each failure on the way: no loop, no room, no answer, a
 * dropped edit and a closed queue.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "engine/render_loop.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "operations/sequence_edit_operations.hpp"
#include "support/recording_shell.hpp"
#include "support/services_with_render.hpp"

using namespace glowmere;
using namespace glowmere::operations;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using glowmere::testing::services_with_render;

namespace {

// Blocks until the edit has its outcome. The default limit is far longer than an answer should
// take, so a timeout is only expected where a test passes a short one.
OpStatus edit_with(ServicesHandle services, engine::SequenceEdit edit, std::chrono::milliseconds limit = 5000ms) {
    asio::io_context context;
    auto future = asio::co_spawn(
        context,
        [](ServicesHandle s, engine::SequenceEdit e,
           std::chrono::milliseconds l) -> asio::awaitable<std::optional<OpStatus>> {
            // The arguments are coroutine parameters, since captures would die with the temporary
            // lambda while the coroutine is still waiting.
            auto result = co_await edit_sequence(std::move(s), std::move(e), l);
            co_return std::move(result);
        }(std::move(services), std::move(edit), limit),
        asio::use_future);
    context.run();
    return std::move(*future.get());
}

// Needs no loaded sequence, unlike the marker edit below, so it also serves as the plain edit for
// the failure cases.
engine::SequenceEdit create(std::string id) {
    return engine::CreateSequence{std::move(id), "Show", 10000, std::nullopt};
}

// A real render loop on its own thread, ended with the test.
struct RunningLoop {
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    engine::RenderLoopHandle handle;
    ServicesHandle services;

    // The loop has to start first, because the services are built around its sender.
    RunningLoop() {
        auto started = engine::start_render_loop({shell, nullptr, nullptr, nullptr});
        handle = std::move(started).value();
        services = services_with_render(RenderLink(handle.sender));
    }
    // Shutdown goes out before the join, which would otherwise wait for a loop that has no reason
    // to end. As a destructor it also runs when an ASSERT leaves the test early.
    ~RunningLoop() {
        (void)engine::try_send_render_command(handle.sender, engine::Shutdown{});
        handle.thread.join();
    }
};

}  // namespace

TEST(EditSequence, AppliedOrRefusedByTheRenderLoop) {
    RunningLoop loop;
    // Nothing loaded yet: the render loop's own text comes back as Refused.
    auto early = edit_with(loop.services, engine::RemoveMarker{"m"});
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error(),
              operation_error(ErrorKind::Refused, "Keine Sequenz geladen. Zuerst create_sequence aufrufen."));

    EXPECT_TRUE(edit_with(loop.services, create("seq-1")).ok());
    // A sequence exists by now, so the refusal is about the track and no longer about the missing
    // sequence.
    auto missing = edit_with(loop.services, engine::RemoveTrack{"nope"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), operation_error(ErrorKind::Refused, "Track 'nope' nicht gefunden"));
    EXPECT_EQ(loop.shell->events_named("sequence-replaced").size(), 1u);  // only the accepted edit
}

TEST(EditSequence, MachineryFailures) {
    // No render loop.
    EXPECT_EQ(edit_with(make_services(ServicesInit{}), create("a")).error().kind, ErrorKind::RenderLoopMissing);

    // Full queue: refused at once, nothing waits.
    auto [sender, receiver] = engine::make_render_queue(1);
    auto full = services_with_render(RenderLink(sender));
    // Takes the only slot, so the edit below finds no room.
    ASSERT_TRUE(engine::try_send_render_command(sender, engine::PlaySequence{}).sent());
    EXPECT_EQ(edit_with(full, create("a")).error().kind, ErrorKind::QueueFull);

    // A render loop that never answers.
    auto [silent_sender, silent_receiver] = engine::make_render_queue();
    auto silent = services_with_render(RenderLink(silent_sender));
    // The receiver stays in scope unread: the queue remains open and the edit is accepted, and
    // only the 30 ms limit ends the wait.
    EXPECT_EQ(edit_with(silent, create("a"), 30ms).error().kind, ErrorKind::ReplyTimedOut);

    // A render loop that drops the edit unanswered.
    auto [drop_sender, drop_receiver] = engine::make_render_queue();
    auto dropping = services_with_render(RenderLink(drop_sender));
    std::thread dropper([&drop_receiver] {
        // Gives up after 5000 tries, so the join below returns even if no edit arrives.
        for (int i = 0; i < 5000; ++i) {
            if (engine::try_recv_render_command(drop_receiver).message) return;
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(edit_with(dropping, create("a")).error().kind, ErrorKind::ReplyDropped);
    dropper.join();

    // A closed queue.
    auto [closed_sender, closed_receiver] = engine::make_render_queue();
    { auto gone = std::move(closed_receiver); }
    // The receiver was moved into the inner block and destroyed at its end, which closes the queue
    // while the sender lives on.
    auto closed = services_with_render(RenderLink(closed_sender));
    EXPECT_EQ(edit_with(closed, create("a")).error().kind, ErrorKind::QueueClosed);
}
