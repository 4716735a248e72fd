// Engine queries and output settings for asynchronous callers: the settings
// need no render loop, the query does; an ended loop, a dropped reply and a
// poisoned state each have their kind.

#include "operations/engine_operations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "engine/render_queue.hpp"
#include "support/run_to_end.hpp"
#include "support/services_with_render.hpp"

namespace asio = boost::asio;
namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

using glowmere::testing::run_to_end;

// Runs the awaitable engine operations to their end and checks the outcome for each state of the
// render link. The rig offers a link with or without a queue; a test ends the loop by destroying
// the receiver, or sets the poison flag. The tests play the render loop themselves by reading the
// receiver. For the query this takes a second thread, because the caller waits until its reply
// arrives or is dropped.
struct Rig {
    explicit Rig(bool render_loop) {
        operations::ServicesInit init;
        receiver = glowmere::testing::attach_render_queue(init, render_loop, 8);
        services = operations::make_services(std::move(init));
    }
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

using Setting = std::function<asio::awaitable<OpStatus>(operations::ServicesHandle)>;

// Every setting has the same shape here, services in and an awaitable status out, so one loop puts
// them all through the same four states. A new setting needs just another entry.
const Setting kSettings[] = {
    [](operations::ServicesHandle s) { return operations::set_dmx_monitor(std::move(s), 3); },
    [](operations::ServicesHandle s) { return operations::set_preview_channel(std::move(s), std::nullopt); },
    [](operations::ServicesHandle s) { return operations::set_preview_interval(std::move(s), 2); },
    [](operations::ServicesHandle s) { return operations::set_target_fps(std::move(s), 30); },
};

// Success becomes nullopt, so comparing with an expected kind simply fails instead of reading the
// error of a successful status.
std::optional<ErrorKind> kind_of(const OpStatus& status) {
    if (status) return std::nullopt;
    return status.error().kind;
}

}  // namespace

TEST(EngineSettings, SentWithALoopSucceedWithoutOneFailWhenItEnded) {
    for (const auto& setting : kSettings) {
        Rig running(true);
        EXPECT_TRUE(run_to_end(setting(running.services)).ok());
        // Success alone would not show a send, as the case without a loop succeeds too; the
        // command must be found in the queue.
        EXPECT_TRUE(engine::try_recv_render_command(*running.receiver).message.has_value());

        Rig without(false);
        EXPECT_TRUE(run_to_end(setting(without.services)).ok());  // nothing to set

        Rig ended(true);
        // Destroying the receiver closes the queue while the services still hold the sender. That
        // is an error, unlike having no link at all.
        ended.receiver.reset();
        EXPECT_EQ(kind_of(run_to_end(setting(ended.services))), ErrorKind::QueueClosed);

        Rig poisoned(true);
        poisoned.services->poison->store(true);
        EXPECT_EQ(kind_of(run_to_end(setting(poisoned.services))), ErrorKind::StatePoisoned);
        // Empty shows that the poison flag was checked before sending: the command was refused,
        // not queued and then reported.
        EXPECT_EQ(engine::try_recv_render_command(*poisoned.receiver).status, engine::RecvStatus::Empty);
    }
}

TEST(ActiveEffects, TheQueryNeedsALoopThatAnswers) {
    Rig without(false);
    // The settings succeed in this state, but a query has nobody to produce its answer, so it must
    // fail.
    EXPECT_EQ(run_to_end(operations::active_effects(without.services)).error().kind, ErrorKind::RenderLoopMissing);

    Rig poisoned(true);
    poisoned.services->poison->store(true);
    EXPECT_EQ(run_to_end(operations::active_effects(poisoned.services)).error().kind, ErrorKind::StatePoisoned);

    Rig ended(true);
    ended.receiver.reset();
    EXPECT_EQ(run_to_end(operations::active_effects(ended.services)).error().kind, ErrorKind::QueueClosed);

    // A loop that takes the query and answers it, and one that drops it.
    for (const bool answers : {true, false}) {
        Rig rig(true);
        // The thread uses the rig and the loop variable by reference, so it must be joined before
        // either goes out of scope.
        std::thread loop([&] {
            for (;;) {
                // Receiving does not block, and the thread may start before the query is sent, so
                // it polls and yields until a message is there.
                auto message = engine::try_recv_render_command(*rig.receiver).message;
                if (!message) {
                    std::this_thread::yield();
                    continue;
                }
                // Taken by reference, the promise stays inside the message, whose scope ends with
                // the return below.
                auto& query = std::get<engine::GetActiveEffects>(*message);
                if (answers) query.reply.set_value({engine::ActiveEffectInfo{"slot-1", "feuer", std::nullopt, {}}});
                return;  // the promise goes out of scope unanswered when it does not answer
            }
        });
        auto slots = run_to_end(operations::active_effects(rig.services));
        loop.join();
        if (answers) {
            ASSERT_TRUE(slots.ok());
            ASSERT_EQ(slots->size(), 1u);
            EXPECT_EQ((*slots)[0].slot_id, "slot-1");
        } else {
            ASSERT_FALSE(slots.ok());
            EXPECT_EQ(slots.error().kind, ErrorKind::ReplyDropped);
        }
    }
}
