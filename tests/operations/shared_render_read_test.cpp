// The shared playback reads: however many readers come, one query of a kind
// waits in the render queue, and a reader shares an answer only when the
// query went into the queue behind every command sent before the reader
// began. The test stands in for the render loop and answers by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "operations/playback_operations.hpp"
#include "support/services_with_render.hpp"

using namespace glowmere;
using namespace glowmere::operations;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using glowmere::testing::services_with_render;

namespace {

using StatusResult = OpResult<engine::PlaybackStatusSnapshot>;

struct Rig {
    explicit Rig(std::size_t capacity = engine::kRenderQueueCapacity) {
        auto [sender, queue] = engine::make_render_queue(capacity);
        receiver = std::move(queue);
        services = services_with_render(RenderLink(std::move(sender)));
    }

    // Starts one status read; its result lands in the slot returned.
    std::shared_ptr<std::optional<StatusResult>> read(std::chrono::milliseconds limit = 5000ms) {
        auto result = std::make_shared<std::optional<StatusResult>>();
        asio::co_spawn(
            io,
            [](ServicesHandle s, std::chrono::milliseconds l,
               std::shared_ptr<std::optional<StatusResult>> out) -> asio::awaitable<void> {
                auto reading = playback_status(std::move(s), l);
                out->emplace(co_await std::move(reading));
            }(services, limit, result),
            asio::detached);
        run_until([] { return false; }, 20ms);  // until it waits or has its answer
        return result;
    }
    // Runs the readers until `done` holds (at most 2 s) or for `at_most`.
    void run_until(const std::function<bool()>& done, std::chrono::milliseconds at_most = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + at_most;
        while (!done() && std::chrono::steady_clock::now() < end) {
            io.restart();
            io.run_for(1ms);
        }
    }
    // Takes everything queued; the status queries in the order they came.
    std::vector<engine::GetPlaybackStatus> take_queries(int* commands = nullptr) {
        std::vector<engine::GetPlaybackStatus> queries;
        while (true) {
            auto received = engine::try_recv_render_command(receiver);
            if (!received.message) return queries;
            if (auto* query = std::get_if<engine::GetPlaybackStatus>(&*received.message))
                queries.push_back(std::move(*query));
            else if (commands) ++*commands;
        }
    }
    static void answer(engine::GetPlaybackStatus& query, std::uint64_t position_ms) {
        engine::PlaybackStatusSnapshot status;
        status.position_ms = position_ms;
        query.reply.set_value(std::move(status));
    }

    asio::io_context io;
    engine::RenderReceiver receiver;
    ServicesHandle services;
};

std::uint64_t position(const std::shared_ptr<std::optional<StatusResult>>& result) {
    if (!*result || !**result) return UINT64_MAX;
    return (**result)->position_ms;
}

}  // namespace

TEST(SharedPlaybackReads, ReadersShareOneQueryUnlessACommandWentInBeforeThem) {
    Rig rig;
    auto a = rig.read();
    auto b = rig.read();  // began after the query: nothing else was sent, so it shares it
    auto c = rig.read();
    ASSERT_TRUE(rig.services->render.send_now(engine::RenderCommand{engine::PauseSequence{}}));
    auto late = rig.read();  // the pause went in behind the query: it needs the next one

    int commands = 0;
    auto first = rig.take_queries(&commands);
    ASSERT_EQ(first.size(), 1u);  // four readers, one place
    EXPECT_EQ(commands, 1);
    Rig::answer(first[0], 100);
    rig.run_until([&] { return a->has_value() && b->has_value() && c->has_value(); });
    EXPECT_EQ(position(a), 100u);
    EXPECT_EQ(position(b), 100u);
    EXPECT_EQ(position(c), 100u);

    rig.run_until([&] { return late->has_value(); }, 50ms);
    EXPECT_FALSE(late->has_value());  // not the answer that came before the pause
    auto second = rig.take_queries();
    ASSERT_EQ(second.size(), 1u);
    Rig::answer(second[0], 200);
    rig.run_until([&] { return late->has_value(); });
    EXPECT_EQ(position(late), 200u);
}

TEST(SharedPlaybackReads, AnAnswerGivenBeforeAReaderBeganIsNeverHandedToIt) {
    Rig rig;
    auto early = rig.read();
    auto first = rig.take_queries();
    ASSERT_EQ(first.size(), 1u);
    Rig::answer(first[0], 100);
    rig.run_until([&] { return early->has_value(); });
    EXPECT_EQ(position(early), 100u);

    // Nothing was sent since, yet the answer is old: a new query goes out.
    auto later = rig.read();
    auto second = rig.take_queries();
    ASSERT_EQ(second.size(), 1u);
    Rig::answer(second[0], 300);
    rig.run_until([&] { return later->has_value(); });
    EXPECT_EQ(position(later), 300u);
}

TEST(SharedPlaybackReads, ReadersWaitingForTheNextQueryAddOnlyOne) {
    Rig rig;
    auto first_reader = rig.read();
    std::vector<std::shared_ptr<std::optional<StatusResult>>> waiting;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rig.services->render.send_now(engine::RenderCommand{engine::PlaySequence{}}));
        waiting.push_back(rig.read());
    }
    auto first = rig.take_queries();
    ASSERT_EQ(first.size(), 1u);
    Rig::answer(first[0], 1);
    rig.run_until([&] { return first_reader->has_value(); });
    rig.run_until([] { return false; }, 20ms);
    auto next = rig.take_queries();
    ASSERT_EQ(next.size(), 1u);  // three readers, one new query
    Rig::answer(next[0], 2);
    rig.run_until([&] {
        for (const auto& r : waiting)
            if (!r->has_value()) return false;
        return true;
    });
    for (const auto& r : waiting) EXPECT_EQ(position(r), 2u);
}

TEST(SharedPlaybackReads, FailuresReachEveryReader) {
    // A full queue: the reader is refused at once and leaves nothing in flight.
    Rig full(1);
    ASSERT_TRUE(full.services->render.send_now(engine::RenderCommand{engine::PlaySequence{}}));
    auto refused = full.read();
    full.run_until([&] { return refused->has_value(); });
    ASSERT_TRUE(refused->has_value());
    EXPECT_EQ((*refused)->error().kind, ErrorKind::QueueFull);

    // A loop that never answers: every reader gives up at its own limit, and
    // the unanswered query is still the only one queued.
    Rig silent;
    auto a = silent.read(50ms);
    auto b = silent.read(50ms);
    silent.run_until([&] { return a->has_value() && b->has_value(); });
    ASSERT_TRUE(a->has_value() && b->has_value());
    EXPECT_EQ((*a)->error().kind, ErrorKind::ReplyTimedOut);
    EXPECT_EQ((*b)->error().kind, ErrorKind::ReplyTimedOut);
    auto c = silent.read(50ms);
    silent.run_until([&] { return c->has_value(); });
    EXPECT_EQ(silent.take_queries().size(), 1u);

    // A loop that drops the query: its readers hear so.
    Rig dropping;
    auto d = dropping.read();
    dropping.take_queries();  // destroyed unanswered
    dropping.run_until([&] { return d->has_value(); });
    ASSERT_TRUE(d->has_value());
    EXPECT_EQ((*d)->error().kind, ErrorKind::ReplyDropped);
}
