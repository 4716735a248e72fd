// Timeline transport without an answer: each operation puts its one message
// on the render queue without waiting, and each failure has its kind.

#include "operations/sequence_operations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "engine/render_queue.hpp"
#include "support/services_with_render.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

// Services together with the receiving end of their render queue. The test is the only reader, so
// messages stay queued until it takes them, and the capacity decides when the queue is full.
struct Rig {
    explicit Rig(bool render_loop = true, std::size_t capacity = 4) {
        operations::ServicesInit init;
        // Must come before make_services, which takes init over with the queue already attached.
        receiver = glowmere::testing::attach_render_queue(init, render_loop, capacity);
        services = operations::make_services(std::move(init));
    }
    // Holding it keeps the queue open; resetting it plays the part of an ended render loop.
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

using Operation = std::function<OpStatus(const operations::Services&)>;
using IsMessage = std::function<bool(const engine::RenderCommand&)>;

// Compares only the type of the message, not its fields. The seek row has its own check because it
// also looks at the position.
template <class M>
IsMessage is() {
    return [](const engine::RenderCommand& m) { return std::holds_alternative<M>(m); };
}

// Each row pairs an operation with a test for the message it should send. The loop below puts
// every row through the same five situations, so a new operation needs one row and no new test.
const struct {
    const char* name;
    Operation operation;
    IsMessage sent;
} kOperations[] = {
    {"set_sequence", [](const auto& s) { return operations::set_sequence(s, engine::Sequence{}); },
     is<engine::SetSequence>()},
    {"play", [](const auto& s) { return operations::play_sequence(s); }, is<engine::PlaySequence>()},
    {"pause", [](const auto& s) { return operations::pause_sequence(s); }, is<engine::PauseSequence>()},
    {"stop", [](const auto& s) { return operations::stop_sequence(s); }, is<engine::StopSequence>()},
    {"seek", [](const auto& s) { return operations::set_sequence_position(s, 1500); },
     [](const engine::RenderCommand& m) {
         auto* seek = std::get_if<engine::SetSequencePosition>(&m);
         return seek && seek->position_ms == 1500;
     }},
    {"preview override", [](const auto& s) { return operations::set_preview_override(s, std::nullopt); },
     is<engine::SetPreviewOverride>()},
    {"segment parameter", [](const auto& s) { return operations::set_segment_parameter(s, "seg", "speed", 2.0); },
     is<engine::SetSegmentParameter>()},
    {"loop", [](const auto& s) { return operations::set_sequence_loop(s, true); }, is<engine::SetSequenceLoop>()},
    {"crossfade", [](const auto& s) { return operations::set_sequence_crossfade(s, 250); },
     is<engine::SetSequenceCrossfade>()},
};

}  // namespace

TEST(SequenceOperations, EachSendsItsOneMessageOrReportsWhyNot) {
    for (const auto& op : kOperations) {
        // A new Rig for each situation, so that no message, closed queue or poison flag carries
        // over.
        Rig rig;
        ASSERT_TRUE(op.operation(*rig.services).ok()) << op.name;
        auto sent = engine::try_recv_render_command(*rig.receiver).message;
        ASSERT_TRUE(sent.has_value()) << op.name;
        EXPECT_TRUE(op.sent(*sent)) << op.name;
        // Empty after one read proves that exactly one message was sent.
        EXPECT_EQ(engine::try_recv_render_command(*rig.receiver).status, engine::RecvStatus::Empty) << op.name;

        Rig without(false);
        EXPECT_EQ(op.operation(*without.services).error().kind, ErrorKind::RenderLoopMissing) << op.name;

        Rig full(true, 1);
        // The single slot is filled with a play, not a seek: the seek row would replace a waiting
        // seek and report success instead of QueueFull.
        ASSERT_TRUE(operations::play_sequence(*full.services).ok());
        EXPECT_EQ(op.operation(*full.services).error().kind, ErrorKind::QueueFull) << op.name;

        Rig ended;
        ended.receiver.reset();
        EXPECT_EQ(op.operation(*ended.services).error().kind, ErrorKind::QueueClosed) << op.name;

        Rig poisoned;
        // The queue is open and has room here, so the flag alone accounts for the failure.
        poisoned.services->poison->store(true);
        EXPECT_EQ(op.operation(*poisoned.services).error().kind, ErrorKind::StatePoisoned) << op.name;
    }
}

TEST(SequenceOperations, ASeekReplacesASeekStillWaiting) {
    // Two slots: play takes the first and seek 100 the second. Seek 200 finds the queue full and
    // takes over the place of 100, so the reads give play, then 200.
    Rig rig(true, 2);
    ASSERT_TRUE(operations::play_sequence(*rig.services).ok());
    ASSERT_TRUE(operations::set_sequence_position(*rig.services, 100).ok());
    ASSERT_TRUE(operations::set_sequence_position(*rig.services, 200).ok());  // the queue is full, the seek replaced
    // The play ahead of the seek must keep its place and not be pushed out by the replacement.
    EXPECT_TRUE(std::holds_alternative<engine::PlaySequence>(*engine::try_recv_render_command(*rig.receiver).message));
    auto seek = engine::try_recv_render_command(*rig.receiver).message;
    ASSERT_TRUE(seek.has_value());
    EXPECT_EQ(std::get<engine::SetSequencePosition>(*seek).position_ms, 200u);
}
