// Applying the device configuration: every fixture gets its place in the
// pixel buffer (device order, then fixture order) whether or not the render
// loop takes the message; sizes the render loop could not hold are refused
// with nothing changed; the list returned is the one sent.

#include "operations/device_config_operations.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "engine/render_queue.hpp"
#include "operations/device_operations.hpp"
#include "operations/fixture_operations.hpp"
#include "support/services_with_render.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;

namespace {

// Two devices with fixtures of 10 and 20 LEDs and of 5 LEDs, all starting at offset 999. A 999
// read back later means that no place was given.
struct Rig {
    explicit Rig(bool render_loop = true, std::size_t capacity = 4) {
        operations::ServicesInit init;
        receiver = glowmere::testing::attach_render_queue(init, render_loop, capacity);
        services = operations::make_services(std::move(init));
        // Two devices; the second device's fixtures come after all of the first's.
        for (const auto& [name, counts] :
             {std::pair{"One", std::vector<std::uint64_t>{10, 20}}, std::pair{"Two", std::vector<std::uint64_t>{5}}}) {
            // The fixtures are added under the id the new device was given, so the device has to
            // come first.
            const auto id = operations::add_device(*services, {name, "127.0.0.1", 6454},
                                                   {project::OutputProtocol::ArtNet, "ArtNet"})
                                ->id;
            for (auto count : counts)
                // A stale offset, to be rewritten.
                EXPECT_TRUE(
                    operations::add_fixture(*services, id, {{"F", project::LedType::RGB, 0, 1, count, 999}, {}, {}})
                        .ok());
        }
    }
    // Flattens the stored offsets in the same order in which they are handed out, so a test can
    // compare them with one list.
    std::vector<std::uint64_t> offsets() const {
        std::vector<std::uint64_t> out;
        const auto devices = operations::list_devices(*services);  // held: the loop reads into it
        for (const auto& d : *devices)
            for (const auto& f : d.fixtures) out.push_back(f.pixel_offset);
        return out;
    }
    std::optional<engine::RenderReceiver> receiver;
    std::shared_ptr<operations::Services> services;
};

}  // namespace

TEST(ApplyDeviceConfig, OffsetsInDeviceThenFixtureOrderAndTheListAsSent) {
    Rig rig;
    auto applied = operations::apply_device_config(*rig.services);
    ASSERT_TRUE(applied.ok());
    // Each offset is the sum of the LEDs before it, counted on across devices: 0, then 10, then 10
    // + 20 = 30 for the second device.
    EXPECT_EQ(rig.offsets(), (std::vector<std::uint64_t>{0, 10, 30}));
    // The returned list already carries the new offsets, like the stored one.
    EXPECT_EQ(*applied, *operations::list_devices(*rig.services));
    auto sent = engine::try_recv_render_command(*rig.receiver).message;
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(std::holds_alternative<engine::ApplyDeviceConfig>(*sent));
}

TEST(ApplyDeviceConfig, AFailedSendKeepsTheNewOffsets) {
    struct Case {
        const char* what;
        bool render_loop;
        std::size_t capacity;
        bool close;
        ErrorKind kind;
    };
    const Case cases[] = {
        {"no render loop", false, 4, false, ErrorKind::RenderLoopMissing},
        {"closed", true, 4, true, ErrorKind::QueueClosed},
    };
    for (const auto& c : cases) {
        Rig rig(c.render_loop, c.capacity);
        // Without a receiver the queue counts as closed, although the services still hold their
        // sender.
        if (c.close) rig.receiver.reset();
        auto applied = operations::apply_device_config(*rig.services);
        ASSERT_FALSE(applied.ok()) << c.what;
        EXPECT_EQ(applied.error().kind, c.kind) << c.what;
        // The same offsets as after a success: they are stored before the send is tried, so an
        // error here does not mean that nothing changed.
        EXPECT_EQ(rig.offsets(), (std::vector<std::uint64_t>{0, 10, 30})) << c.what;
    }
}

TEST(ApplyDeviceConfig, TooManyLedsAreRefusedWithNothingChanged) {
    Rig rig;
    const auto id = operations::list_devices(*rig.services)->front().id;
    // Adding the fixture succeeds, because the total is checked when the configuration is applied.
    // Its 16777216 LEDs are exactly the limit, so the other 35 make it too many.
    ASSERT_TRUE(
        operations::add_fixture(*rig.services, id, {{"Huge", project::LedType::RGB, 0, 1, 16777216, 999}, {}, {}})
            .ok());
    auto refused = operations::apply_device_config(*rig.services);
    ASSERT_FALSE(refused.ok());
    // 10 + 20 + 16,777,216 + 5 LEDs
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::Refused,
                                                           "Zu viele LEDs insgesamt: 16777251 (hoechstens 16777216)"));
    // The total is checked before the first offset is written, so even the fixtures ahead of the
    // huge one keep 999, and no message is sent.
    EXPECT_EQ(rig.offsets(), (std::vector<std::uint64_t>{999, 999, 999, 999}));
    EXPECT_EQ(engine::try_recv_render_command(*rig.receiver).status, engine::RecvStatus::Empty);

    // The list is still too large, so this also shows that the poison is reported ahead of the
    // size.
    rig.services->poison->store(true);
    EXPECT_EQ(operations::apply_device_config(*rig.services).error().kind, ErrorKind::StatePoisoned);
}
