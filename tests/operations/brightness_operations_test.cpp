// The master-brightness control action that REST, OSC and the cues share:
// limited, stored, handed to the render loop beside its queue, announced.

#include "operations/brightness_operations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/render_queue.hpp"
#include "support/recording_shell.hpp"
#include "support/services_with_render.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
using operations::ErrorKind;

namespace {

// Services with a shell that records the events, and a render queue whose receiving end the test
// holds in place of the render loop. sent() dereferences the receiver, so it must not be called
// once that has been reset.
struct Rig {
    explicit Rig(bool render_loop = true, std::size_t capacity = engine::kRenderQueueCapacity) {
        operations::ServicesInit init;
        receiver = glowmere::testing::attach_render_queue(init, render_loop, capacity);
        init.events = shell;
        services = operations::make_services(std::move(init));
    }
    // Ignores poisoning so that a test can still look at the value after the state was poisoned.
    float stored() const { return *services->brightness->lock_ignoring_poison(); }
    // The values the render loop was handed since the last look (the latest
    // of them; none when nothing new came). Nothing ever goes into the queue.
    std::vector<float> sent() {
        EXPECT_EQ(engine::try_recv_render_command(*receiver).status, engine::RecvStatus::Empty);
        const auto latest = receiver->latest_master_brightness();
        // The write count decides, not the value: two rows in a row of the limits test keep 0, and
        // comparing values would miss the second write.
        if (latest->writes == writes_seen) return {};
        writes_seen = latest->writes;
        return {latest->value};
    }
    std::uint32_t writes_seen = 0;

    std::shared_ptr<operations::Services> services;
    std::optional<engine::RenderReceiver> receiver;
    // Its initializer runs before the constructor body, which hands it to the services.
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
};

}  // namespace

TEST(ApplyMasterBrightness, LimitsStoresSendsAndAnnounces) {
    struct Case {
        float given;
        float kept;
        const char* payload;
    };
    // Values are limited to 0 to 1, infinities go to the nearer end and NaN becomes 0. The payload
    // is compared as text: whole numbers keep their ".0", and 0.3f is written as 0.3, not with the
    // extra digits it has as a double.
    const Case cases[] = {
        {1.5f, 1.0f, "1.0"},
        {-0.2f, 0.0f, "0.0"},
        {0.3f, 0.3f, "0.3"},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, "0.0"},
        {std::numeric_limits<float>::infinity(), 1.0f, "1.0"},
        {-std::numeric_limits<float>::infinity(), 0.0f, "0.0"},
        {-0.0f, 0.0f, "0.0"},
    };
    Rig rig;
    // One rig serves all rows, so the events pile up and back() is the one of this row.
    for (const auto& c : cases) {
        auto applied = operations::set_and_announce_master_brightness(*rig.services, c.given);
        ASSERT_TRUE(applied.ok());
        EXPECT_EQ(*applied, c.kept);
        EXPECT_EQ(rig.stored(), c.kept);
        // -0.0f equals 0.0f in the comparisons above, so the sign has to be checked separately.
        EXPECT_FALSE(std::signbit(rig.stored())) << c.given;  // -0 is stored as 0
        EXPECT_EQ(rig.sent(), std::vector<float>{c.kept});
        ASSERT_FALSE(rig.shell->events().empty());
        EXPECT_EQ(rig.shell->events().back().name, "master-brightness");
        EXPECT_EQ(rig.shell->events().back().payload_json, c.payload);
    }
}

TEST(ApplyMasterBrightness, WithoutRenderLoopTheValueIsStoredAndAnnounced) {
    // No render loop is a success here, whereas the closed queue in the next test is an error.
    Rig rig(false);
    auto applied = operations::set_and_announce_master_brightness(*rig.services, 0.25f);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(rig.stored(), 0.25f);
    ASSERT_EQ(rig.shell->events().size(), 1u);
    EXPECT_EQ(rig.shell->events()[0].payload_json, "0.25");
}

TEST(ApplyMasterBrightness, AFullQueueDoesNotHoldItUpAndAClosedOneKeepsTheValueUnannounced) {
    // With room for one message, the first PlaySequence fills the queue. The brightness travels
    // beside it, so the call still succeeds and the queue still holds that one message afterwards.
    Rig rig(true, 1);
    auto sender = *rig.services->render.sender();
    ASSERT_TRUE(engine::try_send_render_command(sender, engine::PlaySequence{}).sent());
    ASSERT_FALSE(engine::try_send_render_command(sender, engine::PlaySequence{}).sent());  // full
    auto applied = operations::set_and_announce_master_brightness(*rig.services, 0.75f);
    ASSERT_TRUE(applied.ok());
    EXPECT_EQ(rig.stored(), 0.75f);
    EXPECT_EQ(rig.receiver->latest_master_brightness()->value, 0.75f);
    EXPECT_EQ(rig.shell->events().size(), 1u);
    EXPECT_EQ(sender.queued(), 1u);

    // Dropping the receiver closes the queue. The value is stored before the hand-over fails, so
    // 0.1 stays while the event count stays at 1.
    rig.receiver.reset();
    auto closed = operations::set_and_announce_master_brightness(*rig.services, 0.1f);
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().kind, ErrorKind::QueueClosed);
    EXPECT_EQ(rig.stored(), 0.1f);
    EXPECT_EQ(rig.shell->events().size(), 1u);
}

TEST(ApplyMasterBrightness, ConcurrentCallersLeaveTheStoredValueOnTheWire) {
    // Four threads set values of their own at once; whatever wins, the
    // store and the render loop's value are the same at every quiet moment.
    Rig rig;
    // The values are 0.125, 0.25, 0.375 and 0.5, which a float holds exactly. The comparison waits
    // until all writers are joined, as the two values may differ in the middle of a call.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&, t] {
                // Storing and handing over have to act as one step. Otherwise one thread could
                // store, a second store and hand over, and the first then hand over its older
                // value, leaving the two apart.
                for (int i = 0; i < 500; ++i)
                    (void)operations::set_and_announce_master_brightness(*rig.services,
                                                                         0.125f * static_cast<float>(t + 1));
            });
        for (auto& w : writers) w.join();
        EXPECT_EQ(rig.stored(), rig.receiver->latest_master_brightness()->value) << round;
    }
}

TEST(ApplyMasterBrightness, APoisonedStateStoresNothing) {
    Rig rig;
    try {
        // The guard is destroyed while the exception unwinds, and that poisons the state. It is
        // the device list's lock, yet the brightness is refused too.
        auto locked = rig.services->devices->lock();
        throw std::runtime_error("failure while locked");
    } catch (const std::runtime_error&) {
    }
    auto refused = operations::set_and_announce_master_brightness(*rig.services, 0.5f);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::StatePoisoned);
    // 1.0 is the brightness that new services start with.
    EXPECT_EQ(rig.stored(), 1.0f);
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_TRUE(rig.shell->events().empty());
}
