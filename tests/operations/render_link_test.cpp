// The operations' one way into the render loop: which failure each kind of
// send reports without a render loop, with a full queue and with an ended
// render loop, and the seek that takes the place of one still waiting.

#include "operations/render_link.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "support/run_to_end.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

// Missing is a link without a sender, Full a queue whose single slot is taken, Ended a queue whose
// receiver is destroyed.
enum class Loop { Missing, Full, Ended };

// Keeps the receiver beside the link, because destroying it closes the queue: a Full link without
// it would report QueueClosed instead.
struct Link {
    explicit Link(Loop state) {
        if (state == Loop::Missing) return;
        auto [sender, rx] = engine::make_render_queue(1);
        link = operations::RenderLink(std::move(sender));
        receiver.emplace(std::move(rx));
        if (state == Loop::Full) {
            // The filler must not be a seek. send_seek would replace a waiting seek and succeed,
            // and the QueueFull case could not be reached.
            EXPECT_TRUE(link.send_now(engine::PlaySequence{}).ok());
        }
        if (state == Loop::Ended) receiver.reset();
    }
    operations::RenderLink link;
    std::optional<engine::RenderReceiver> receiver;
};

// Runs the waiting send to its end, so that its status can be compared like that of the immediate
// sends.
OpStatus waited(const operations::RenderLink& link, engine::RenderCommand message) {
    return glowmere::testing::run_to_end(link.send_waiting(std::move(message)));
}

// Turns success into nullopt, so one optional per state can hold the expected outcome, as in the
// brightness row where a full queue is no failure.
std::optional<ErrorKind> kind_of(const OpStatus& status) {
    if (status) return std::nullopt;
    return status.error().kind;
}

}  // namespace

TEST(RenderLink, EachSendReportsTheStateOfTheLoop) {
    using Send = std::function<OpStatus(const operations::RenderLink&)>;
    // One row per send, with the expected outcome for each of the three states.
    const struct {
        const char* name;
        Send send;
        std::optional<ErrorKind> missing, full, ended;
    } cases[] = {
        {"send_now", [](const auto& l) { return l.send_now(engine::PauseSequence{}); }, ErrorKind::RenderLoopMissing,
         ErrorKind::QueueFull, ErrorKind::QueueClosed},
        {"send_seek", [](const auto& l) { return l.send_seek(5); }, ErrorKind::RenderLoopMissing, ErrorKind::QueueFull,
         ErrorKind::QueueClosed},
        // Beside the queue: a full queue does not matter.
        {"publish_master_brightness", [](const auto& l) { return l.publish_master_brightness(0.5f); },
         ErrorKind::RenderLoopMissing, std::nullopt, ErrorKind::QueueClosed},
    };
    for (const auto& c : cases) {
        // Every call gets a fresh Link, so no message is left over from another row. The temporary
        // lives until the whole expression ends, long enough for the send.
        EXPECT_EQ(kind_of(c.send(Link(Loop::Missing).link)), c.missing) << c.name;
        EXPECT_EQ(kind_of(c.send(Link(Loop::Full).link)), c.full) << c.name;
        EXPECT_EQ(kind_of(c.send(Link(Loop::Ended).link)), c.ended) << c.name;
    }
    // Full is left out for the waiting send: nobody reads that queue, so room would never come.
    EXPECT_EQ(kind_of(waited(Link(Loop::Missing).link, engine::PauseSequence{})), ErrorKind::RenderLoopMissing);
    EXPECT_EQ(kind_of(waited(Link(Loop::Ended).link, engine::PauseSequence{})), ErrorKind::QueueClosed);
    EXPECT_FALSE(operations::RenderLink().started());
    EXPECT_FALSE(operations::RenderLink().sender().has_value());
}

TEST(RenderLink, ASeekTakesThePlaceOfASeekStillWaiting) {
    auto [sender, receiver] = engine::make_render_queue(1);
    operations::RenderLink link(std::move(sender));
    ASSERT_TRUE(link.started());
    ASSERT_TRUE(link.send_seek(100).ok());
    ASSERT_TRUE(link.send_seek(200).ok());  // no room, but it replaces the first
    auto first = engine::try_recv_render_command(receiver).message;
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(std::holds_alternative<engine::SetSequencePosition>(*first));
    // With one slot, 100 went in first and 200 took its place; the Empty that follows shows that
    // the two were not queued one after the other.
    EXPECT_EQ(std::get<engine::SetSequencePosition>(*first).position_ms, 200u);
    EXPECT_EQ(engine::try_recv_render_command(receiver).status, engine::RecvStatus::Empty);
    // A waiting send goes through once there is room.
    EXPECT_TRUE(waited(link, engine::PlaySequence{}).ok());
}

TEST(RenderLink, ALinkWithoutAGateOfTheLoopsHasOneOfItsOwn) {
    auto [sender, receiver] = engine::make_render_queue(1);
    operations::RenderLink link(std::move(sender));
    // A slot does not depend on a queue: the second link has no sender at all and still grants
    // one.
    EXPECT_TRUE(link.reserve_slot(false).has_value());
    EXPECT_TRUE(operations::RenderLink().reserve_slot(true).has_value());
}
