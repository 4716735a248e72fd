// The operations' typed errors, reached directly as every front door reaches
// them. The texts the commands make of them are checked in tests/commands.

#include <gtest/gtest.h>

#include <stdexcept>

#include "effects/builtin/register_builtin_effects.hpp"
#include "operations/device_operations.hpp"
#include "operations/effect_operations.hpp"
#include "operations/fixture_operations.hpp"
#include "operations/intake_operations.hpp"
#include "operations/sequence_operations.hpp"
#include "operations/slot_counter.hpp"
#include "support/services_with_render.hpp"

using namespace glowmere;
using operations::ErrorKind;

namespace {

// Provokes the operations' failures and checks their kinds. Each Rig joins services that know the
// built-in effects to a render queue whose receiving end the test holds. No thread drains that
// queue, so a test decides whether it is absent, full or closed by the constructor arguments and
// by resetting the receiver. kind_of reduces a failed result to its kind where the detail does not
// matter. The last test breaks one store and looks at the effect on the others.
struct Rig {
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;

    // capacity is the number of commands that fit while nothing is received.
    explicit Rig(bool render_loop = true, std::size_t capacity = 4) {
        operations::ServicesInit init;
        effects::register_builtin_effects(init.effect_registry);
        // Must come before make_services, because the queue is attached to init and init is then
        // moved away.
        receiver = glowmere::testing::attach_render_queue(init, render_loop, capacity);
        services = operations::make_services(std::move(init));
    }
};

template <class T>
ErrorKind kind_of(const operations::OpResult<T>& result) {
    EXPECT_FALSE(result.ok());
    // A failed EXPECT does not end the function, so error() is read only when there is one. The
    // Refused returned for a success just fills the gap; the test has already failed by then.
    return result.ok() ? ErrorKind::Refused : result.error().kind;
}

TEST(Operations, StartEffectChecksInOrderAndTakesASlotOnlyToSend) {
    Rig rig;
    const auto& s = *rig.services;
    auto unknown = operations::start_builtin_effect(s, "no-such-effect", std::nullopt, "mcp-",
                                                    operations::StartAnnouncement::Effect);
    ASSERT_FALSE(unknown.ok());
    // The detail is the effect layer's own German text with the requested name in it.
    EXPECT_EQ(unknown.error(),
              operations::operation_error(ErrorKind::EffectFailed, "Unbekannter Built-in-Effekt: 'no-such-effect'"));
    auto started =
        operations::start_builtin_effect(s, "feuer", std::nullopt, "mcp-", operations::StartAnnouncement::Effect);
    ASSERT_TRUE(started.ok());
    // rfind from position 0 can match only at the start, so this checks that the slot id begins
    // with the caller's prefix.
    EXPECT_EQ(started->rfind("mcp-", 0), 0u) << *started;

    Rig without(false);
    // "feuer" is a known effect, so the missing render loop is the only thing left to refuse.
    // Stopping needs the loop as well.
    EXPECT_EQ(kind_of(operations::start_builtin_effect(*without.services, "feuer", std::nullopt, "slot-",
                                                       operations::StartAnnouncement::Effect)),
              ErrorKind::RenderLoopMissing);
    EXPECT_EQ(kind_of(operations::stop_effect(*without.services, std::nullopt)), ErrorKind::RenderLoopMissing);
}

TEST(Operations, FullAndClosedQueuesAreTheirOwnKinds) {
    // With room for one command, play fills the queue and pause finds no place.
    Rig rig(true, 1);
    const auto& s = *rig.services;
    ASSERT_TRUE(operations::play_sequence(s).ok());
    EXPECT_EQ(kind_of(operations::pause_sequence(s)), ErrorKind::QueueFull);
    // The play command was never received, so the queue is full when its receiver goes away, and
    // closed is the kind reported.
    rig.receiver.reset();
    EXPECT_EQ(kind_of(operations::stop_sequence(s)), ErrorKind::QueueClosed);
}

TEST(Operations, NotFoundKindsCarryTheIdAsked) {
    Rig rig;
    const auto& s = *rig.services;
    auto missing = operations::remove_device(s, "d-1");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), operations::operation_error(ErrorKind::DeviceNotFound, "d-1"));
    // The device must exist here, or the fixture lookup would be refused with the device's id
    // instead.
    auto device = operations::add_device(s, {"A", "10.0.0.1", 6454}, {project::OutputProtocol::ArtNet, {}});
    ASSERT_TRUE(device.ok());
    auto fixture = operations::set_fixture_reverse(s, device->id, "f-9", true);
    ASSERT_FALSE(fixture.ok());
    EXPECT_EQ(fixture.error(), operations::operation_error(ErrorKind::FixtureNotFound, "f-9"));
}

TEST(Operations, ARefusedProtocolStillTakesNameAndAddress) {
    Rig rig;
    const auto& s = *rig.services;
    auto device = operations::add_device(s, {"A", "10.0.0.1", 6454}, {project::OutputProtocol::ArtNet, {}});
    ASSERT_TRUE(device.ok());
    // The first protocol field is empty because "Dmx" names no known protocol; the second carries
    // the text, which comes back as the detail.
    auto refused = operations::update_device(s, device->id, {"B", "10.0.0.2", 7000}, {std::nullopt, "Dmx"});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::UnknownProtocol, "Dmx"));
    auto listed = operations::list_devices(s);
    ASSERT_TRUE(listed.ok());
    // An error from this call does not mean that nothing changed: name and port are the new ones,
    // and only the protocol keeps its old value.
    EXPECT_EQ((*listed)[0].name, "B");
    EXPECT_EQ((*listed)[0].connection.port, 7000);
    EXPECT_EQ((*listed)[0].protocol, project::OutputProtocol::ArtNet);
}

TEST(Operations, AFailureInsideOneStorePoisonsTheWholeState) {
    Rig rig;
    const auto& s = *rig.services;
    // Stored first, so the later take is refused while there is something to hand out.
    ASSERT_TRUE(operations::keep_pending_deep_link(s, "glowmere://a").ok());
    try {
        // The exception destroys the guard while the stack unwinds, and that marks the state as
        // poisoned. Catching the exception afterwards does not undo it.
        auto guard = s.layout->lock();
        throw std::runtime_error("failed while holding the layout");
    } catch (const std::runtime_error&) {
    }
    // Only the layout lock was held, yet intake, devices, sequence and effects all refuse.
    EXPECT_EQ(kind_of(operations::take_pending_deep_link(s)), ErrorKind::StatePoisoned);
    EXPECT_EQ(kind_of(operations::list_devices(s)), ErrorKind::StatePoisoned);
    EXPECT_EQ(kind_of(operations::play_sequence(s)), ErrorKind::StatePoisoned);
    EXPECT_EQ(kind_of(operations::start_builtin_effect(s, "feuer", std::nullopt, "slot-",
                                                       operations::StartAnnouncement::Effect)),
              ErrorKind::StatePoisoned);
    // The refused play and start sent nothing: the poison check comes before anything reaches the
    // render loop.
    EXPECT_EQ(engine::try_recv_render_command(*rig.receiver).status, engine::RecvStatus::Empty);
}

}  // namespace
