// The services a front door starts from: empty stores with their documented
// starting values, defaults for every part left out, and one poison flag
// that every store reports.

#include "operations/services.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "operations/brightness_operations.hpp"
#include "operations/cue_operations.hpp"
#include "operations/device_operations.hpp"
#include "support/recording_shell.hpp"

namespace operations = glowmere::operations;
using operations::ErrorKind;

TEST(MakeServices, EmptyStoresAndDefaultsForWhatIsLeftOut) {
    auto services = operations::make_services({});
    EXPECT_FALSE(services->render.started());
    EXPECT_FALSE(services->state_poisoned());
    // Full brightness is the starting value before anything has set it.
    EXPECT_EQ(*operations::master_brightness(*services), 1.0f);
    EXPECT_TRUE(operations::list_devices(*services)->empty());
    EXPECT_TRUE(operations::cue_list(*services)->empty());
    EXPECT_FALSE(operations::active_cue(*services)->has_value());
    // Parts that were not supplied must still be there, so that operations can use them without a
    // null check.
    for (const bool present :
         {services->mcp_config != nullptr, services->control_config != nullptr, services->subsystems != nullptr,
          services->blocking_work != nullptr, services->audio.host != nullptr, services->audio.permission != nullptr,
          services->audio.workers != nullptr, services->audio.clock != nullptr, services->effect_registry != nullptr})
        EXPECT_TRUE(present);
    EXPECT_EQ(services->events.lock(), nullptr);  // nobody listens
}

TEST(MakeServices, TheEventSinkIsHeldWeakly) {
    auto shell = std::make_shared<glowmere::testing::RecordingShell>();
    operations::ServicesInit init;
    init.events = shell;
    auto services = operations::make_services(std::move(init));
    // The pointer from lock() is a temporary and gone after this statement, so it does not keep
    // the shell alive for the check below.
    EXPECT_EQ(services->events.lock(), shell);
    // The shell keeps the services as its managed state, never the other way round.
    shell.reset();
    // Null only if neither init nor the services kept a shared reference. A strong one would form
    // a cycle with a shell that holds the services, and neither would be freed.
    EXPECT_EQ(services->events.lock(), nullptr);
    // An announcement without a listener is no error: the change still succeeds.
    EXPECT_TRUE(operations::set_and_announce_master_brightness(*services, 0.5f).ok());  // announced to nobody
}

TEST(MakeServices, AFailureInsideOneStoreIsReportedByEvery) {
    auto services = operations::make_services({});
    try {
        // The guard lives inside the try block, so the exception destroys it on the way out. That
        // unwinding with the lock held is what poisons the state.
        auto guard = services->brightness->lock();
        throw std::runtime_error("failed while holding the brightness");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(services->state_poisoned());
    EXPECT_EQ(operations::master_brightness(*services).error().kind, ErrorKind::StatePoisoned);
    // Only the brightness store failed, yet devices and cues refuse too, because the flag is
    // shared.
    EXPECT_EQ(operations::list_devices(*services).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::cue_list(*services).error().kind, ErrorKind::StatePoisoned);
    // The stores themselves refuse the lock, not just the operations built on them.
    EXPECT_FALSE(services->devices->lock().ok());
    EXPECT_FALSE(services->layout->lock().ok());
}
