// set_project_devices: a loaded project's device list replaces the store's.

#include <gtest/gtest.h>

#include "command_harness.hpp"
#include "project/device.hpp"

using glowmere::testing::CommandHarness;
using glowmere::testing::StateView;
using nlohmann::json;
namespace gp = glowmere::project;

namespace {

// Loads device lists into the store through set_project_devices and checks the store, the events
// and the error texts. The two devices come with different states, one Connected as a plain string
// and one Error as an object, so both written forms are read. A list that is accepted replaces the
// old one and sends one event; a refused one leaves the devices alone and sends none.
const char* kTwoDevices =
    R"([{"id":"a","name":"A","protocol":"ArtNet","connection":{"ip":"1","port":1},"fixtures":[],"status":"Connected"},
        {"id":"b","name":"B","protocol":"Sacn","connection":{"ip":"2","port":2},"fixtures":[],"status":{"Error":"x"}}])";

// The list goes in as a string inside the argument object, so dump() escapes its quotes. A refusal
// comes back as an error that carries the plain text.
glowmere::util::Status set_project_devices(CommandHarness& h, const std::string& devices_json) {
    auto reply = h.call("set_project_devices", json{{"devicesJson", devices_json}}.dump());
    if (!reply.ok) return glowmere::util::Err(reply.text());
    return glowmere::util::Ok();
}

std::size_t device_count(CommandHarness& h) {
    std::size_t n = 0;
    // The size is copied out inside the callback, so the state is used only while with_state
    // grants access to it.
    h.with_state([&](StateView& s) { n = s.devices.size(); });
    return n;
}

TEST(SetProjectDevices, ReplacesTheListAsDisconnectedAndEmits) {
    CommandHarness h;
    ASSERT_TRUE(set_project_devices(h, kTwoDevices).ok());
    h.with_state([](StateView& s) {
        ASSERT_EQ(s.devices.size(), 2u);
        // The state saved in the project is not taken over: both the Connected device and the one
        // with an error start as disconnected.
        for (const auto& d : s.devices) EXPECT_EQ(d.status, gp::DeviceStatus::disconnected());
    });
    // Blanks around the list are allowed, and an empty list empties the store instead of being
    // ignored.
    ASSERT_TRUE(set_project_devices(h, " [] ").ok());
    EXPECT_EQ(device_count(h), 0u);
    auto events = h.shell().events_named("geraete-aktualisiert");
    // One event for each of the two accepted calls, the one with the empty list included.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].payload_json, "null");
}

TEST(SetProjectDevices, RejectedListChangesNothing) {
    CommandHarness h;
    ASSERT_TRUE(set_project_devices(h, kTwoDevices).ok());
    // The accepted list above has already sent an event, which must not count against the
    // refusals.
    h.clear_events();
    // The first list is complete after two characters; the second begins at column 4, and that is
    // the place the error names.
    auto bad = set_project_devices(h, "[] []");
    EXPECT_EQ(bad.ok() ? "" : bad.error(), "Ungueltige Devicee-Daten: trailing characters at line 1 column 4");
    auto not_list = set_project_devices(h, "{}");
    EXPECT_EQ(not_list.ok() ? "" : not_list.error(),
              "Ungueltige Devicee-Daten: invalid type: map, expected a sequence at line 1 column 1");
    EXPECT_EQ(device_count(h), 2u);
    EXPECT_TRUE(h.events().empty());
}

TEST(SetProjectDevices, PoisonedLockIsReported) {
    CommandHarness h;
    // After this the state's lock reports a failure, which the command must pass on as a text
    // instead of changing the list or sending an event.
    h.poison_state();
    auto result = set_project_devices(h, "[]");
    EXPECT_EQ(result.ok() ? "" : result.error(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
    EXPECT_TRUE(h.events().empty());
}

}  // namespace
