/*
 * Calls set_project_devices with device lists as JSON text and checks the stored list, the emitted
 * events and the error text. State sits in a PoisonableMutex and events are kept by a
 * RecordingShell, so a call can be judged by both effects. Refused input and a poisoned lock must
 * leave no event behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/recording_shell.hpp"
#include "project/project_devices.hpp"

namespace gp = glowmere::project;

namespace {

// Minimal state for set_project_devices, which is handed the mutex around it and fills the devices
// member.
struct FakeState {
    std::vector<gp::Device> devices;
};

// Neither entry arrives as disconnected: one status is a plain string, the other an object with an
// error text. The reset is therefore visible for both forms.
const char* kTwoDevices =
    R"([{"id":"a","name":"A","protocol":"ArtNet","connection":{"ip":"1","port":1},"fixtures":[],"status":"Connected"},
        {"id":"b","name":"B","protocol":"Sacn","connection":{"ip":"2","port":2},"fixtures":[],"status":{"Error":"x"}}])";

}  // namespace

TEST(SetProjectDevices, ReplacesTheListAsDisconnectedAndEmits) {
    glowmere::util::PoisonableMutex<FakeState> state;
    glowmere::platform::RecordingShell shell;
    ASSERT_TRUE(gp::set_project_devices(state, shell, kTwoDevices).ok());
    {
        // The guard lives in its own block so that the lock is free again before the next call
        // takes it.
        auto guard = state.lock();
        ASSERT_EQ(guard.value()->devices.size(), 2u);
        for (const auto& d : guard.value()->devices) EXPECT_EQ(d.status, gp::DeviceStatus::disconnected());
    }
    ASSERT_TRUE(gp::set_project_devices(state, shell, " [] ").ok());
    EXPECT_TRUE(state.lock().value()->devices.empty());
    auto events = shell.events_named("geraete-aktualisiert");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload_json, "null");
}

TEST(SetProjectDevices, RejectedListChangesNothing) {
    glowmere::util::PoisonableMutex<FakeState> state;
    glowmere::platform::RecordingShell shell;
    ASSERT_TRUE(gp::set_project_devices(state, shell, kTwoDevices).ok());
    // Drops the event of the successful call; what is counted at the end comes from the refused
    // calls.
    shell.clear();
    auto bad = gp::set_project_devices(state, shell, "[] []");
    EXPECT_EQ(bad.ok() ? "" : bad.error(), "Ungueltige Devicee-Daten: trailing characters at line 1 column 4");
    auto not_list = gp::set_project_devices(state, shell, "{}");
    EXPECT_EQ(not_list.ok() ? "" : not_list.error(), "Ungueltige Devicee-Daten: invalid type: map, expected a sequence at line 1 column 1");
    EXPECT_EQ(state.lock().value()->devices.size(), 2u);
    EXPECT_TRUE(shell.events().empty());
}

TEST(SetProjectDevices, PoisonedLockIsReported) {
    glowmere::util::PoisonableMutex<FakeState> state;
    glowmere::platform::RecordingShell shell;
    try {
        auto guard = state.lock();
        // Thrown while the guard is alive, so unwinding releases the lock during an exception and
        // poisons it.
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    auto result = gp::set_project_devices(state, shell, "[]");
    EXPECT_EQ(result.ok() ? "" : result.error(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
    EXPECT_TRUE(shell.events().empty());
}
