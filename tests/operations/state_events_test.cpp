// The operations announce the device-list changes they make through the
// services' event sink: once per success, never for a failure, and not at
// all without a sink.

#include "operations/state_events.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render_queue.hpp"
#include "operations/device_config_operations.hpp"
#include "operations/device_operations.hpp"
#include "operations/fixture_operations.hpp"
#include "operations/group_operations.hpp"
#include "support/recording_shell.hpp"

namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

constexpr const char* kDevicesUpdated = "geraete-aktualisiert";

// Builds services around a render queue and a recording shell, then adds one device with a fixture
// and a group through the same operations the tests call. The ids are kept so that a change can
// name something that exists.
struct Rig {
    explicit Rig(bool with_sink = true) {
        operations::ServicesInit init;
        auto [sender, receiver] = engine::make_render_queue(engine::kRenderQueueCapacity);
        init.render = operations::RenderLink(std::move(sender));
        // Kept as long as the rig, so the queue the services send into still has its receiving
        // end. `this->` is needed because the structured binding hides the member of the same
        // name.
        this->receiver.emplace(std::move(receiver));
        // The shell exists even when it is not connected, so a test without a sink can check that
        // it recorded nothing.
        if (with_sink) init.events = shell;
        services = operations::make_services(std::move(init));
        // A device with one fixture and one group to work on.
        device_id =
            operations::add_device(*services, {"Bar", "127.0.0.1", 6454}, {project::OutputProtocol::ArtNet, {}})->id;
        fixture_id =
            operations::add_fixture(*services, device_id, {{"Strip", project::LedType::RGB, 0, 1, 10, 0}, {}, {}})->id;
        group_id = operations::add_fixture_group(*services, device_id, "Front")->id;
        // Adding the device, the fixture and the group announces too. Clearing these events lets
        // each test count from zero.
        shell->clear();
    }
    std::size_t announced() const { return shell->events_named(kDevicesUpdated).size(); }

    // The rig owns the shell, and its initializer runs before the constructor body, so it can be
    // handed over as the sink there.
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::shared_ptr<operations::Services> services;
    std::optional<engine::RenderReceiver> receiver;
    std::string device_id;
    std::string fixture_id;
    std::string group_id;
};

// Each change, called on a device that exists (`device`) or on one that does not.
struct Change {
    const char* name;
    // The device id is passed apart from the rig, so a test can give an unknown device while the
    // fixture and group ids stay valid. A failure then comes from the device alone.
    std::function<OpStatus(const operations::Services&, const std::string& device, const Rig&)> run;
};

// Drops the value and keeps the error, so operations that return what they added fit the one
// OpStatus signature of the table.
template <class T>
OpStatus status_of(const operations::OpResult<T>& result) {
    if (!result) return glowmere::util::Err(result.error());
    return operations::op_ok();
}

// Both loops below build a new rig for each entry, so the order does not matter and the removals
// take nothing away from other entries.
const Change kChanges[] = {
    {"add_device",
     [](const auto& s, const auto&, const Rig&) {
         return status_of(operations::add_device(s, {"New", "127.0.0.2", 5568}, {project::OutputProtocol::Sacn, {}}));
     }},
    {"update_device",
     [](const auto& s, const auto& d, const Rig&) {
         return operations::update_device(s, d, {"Renamed", "127.0.0.3", 6454}, {project::OutputProtocol::ArtNet, {}});
     }},
    {"set_sacn_priority",
     [](const auto& s, const auto& d, const Rig&) { return operations::set_sacn_priority(s, d, 150); }},
    {"add_fixture",
     [](const auto& s, const auto& d, const Rig&) {
         return status_of(operations::add_fixture(s, d, {{"More", project::LedType::RGBW, 1, 1, 5, 0}, {}, {}}));
     }},
    {"update_fixture",
     [](const auto& s, const auto& d, const Rig& r) {
         operations::FixtureUpdate update;
         update.fields = {"Strip", project::LedType::RGB, 2, 1, 10, 0};
         return operations::update_fixture(s, d, r.fixture_id, std::move(update));
     }},
    {"set_fixture_channel_align",
     [](const auto& s, const auto& d, const Rig& r) {
         return operations::set_fixture_channel_align(s, d, r.fixture_id, true);
     }},
    {"set_fixture_reverse", [](const auto& s, const auto& d,
                               const Rig& r) { return operations::set_fixture_reverse(s, d, r.fixture_id, true); }},
    {"add_fixture_group",
     [](const auto& s, const auto& d, const Rig&) { return status_of(operations::add_fixture_group(s, d, "Back")); }},
    {"rename_fixture_group", [](const auto& s, const auto& d,
                                const Rig& r) { return operations::rename_fixture_group(s, d, r.group_id, "Rear"); }},
    {"assign_fixture_to_group",
     [](const auto& s, const auto& d, const Rig& r) {
         return operations::assign_fixture_to_group(s, d, r.group_id, r.fixture_id, std::nullopt);
     }},
    {"unassign_fixture_from_groups",
     [](const auto& s, const auto& d, const Rig& r) {
         // The rig puts its fixture in no group, so this also expects that taking it out of none
         // succeeds and is announced.
         return operations::unassign_fixture_from_groups(s, d, r.fixture_id);
     }},
    {"remove_fixture_group",
     [](const auto& s, const auto& d, const Rig& r) { return operations::remove_fixture_group(s, d, r.group_id); }},
    {"remove_fixture",
     [](const auto& s, const auto& d, const Rig& r) { return operations::remove_fixture(s, d, r.fixture_id); }},
    {"remove_device", [](const auto& s, const auto& d, const Rig&) { return operations::remove_device(s, d); }},
};

}  // namespace

// Looks at the whole event list and not just at announced(), so an additional event of another
// name would fail the test as well.
TEST(DeviceListEvents, EverySuccessfulChangeAnnouncesOnce) {
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.name);
        Rig rig;
        ASSERT_TRUE(change.run(*rig.services, rig.device_id, rig));
        const auto events = rig.shell->events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, kDevicesUpdated);
        EXPECT_EQ(events[0].payload_json, "null");
    }
}

TEST(DeviceListEvents, AFailedChangeAnnouncesNothing) {
    for (const auto& change : kChanges) {
        // It ignores the device id it is given and would succeed here. Its failure is checked
        // after the loop instead.
        if (std::string_view(change.name) == "add_device") continue;  // needs no device
        SCOPED_TRACE(change.name);
        Rig rig;
        auto failed = change.run(*rig.services, "no-such-device", rig);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, ErrorKind::DeviceNotFound);
        EXPECT_EQ(rig.announced(), 0u);
    }
    Rig rig;
    // No protocol value is given, only the text "Dmx", and both calls must fail. The update names
    // the rig's real device, so here the refusal does not come from a missing device.
    EXPECT_FALSE(operations::add_device(*rig.services, {"X", "127.0.0.1", 1}, {std::nullopt, "Dmx"}));
    EXPECT_FALSE(operations::update_device(*rig.services, rig.device_id, {"X", "127.0.0.1", 1}, {std::nullopt, "Dmx"}));
    EXPECT_EQ(rig.announced(), 0u);
}

TEST(DeviceListEvents, ReadingAndBuildingBlocksAnnounceNothing) {
    Rig rig;
    ASSERT_TRUE(operations::list_devices(*rig.services));
    // Sets the same `reverse` flag as set_fixture_reverse in the table. That operation announces
    // once, while this more general one stays silent, so code that calls it directly gets no event
    // from it.
    ASSERT_TRUE(operations::change_fixture(*rig.services, rig.device_id, rig.fixture_id,
                                           [](project::LedFixture& f) { f.reverse = true; }));
    ASSERT_TRUE(operations::set_export_konfiguration(*rig.services, rig.device_id, std::nullopt));
    EXPECT_TRUE(rig.shell->events().empty());
}

TEST(DeviceListEvents, ReplacingTheListAndChoosingTheInterfaceAnnounce) {
    Rig rig;
    ASSERT_TRUE(operations::replace_devices(*rig.services, {}));
    ASSERT_TRUE(operations::set_network_interface(*rig.services, "127.0.0.1"));
    // One announcement for each of the two calls. Replacing the list with an empty one counts as a
    // change like any other.
    EXPECT_EQ(rig.announced(), 2u);
}

TEST(DeviceListEvents, AnAppliedConfigurationAnnouncesAndARefusedOneDoesNot) {
    Rig rig;
    ASSERT_TRUE(operations::apply_device_config(*rig.services));
    EXPECT_EQ(rig.announced(), 1u);

    // These services share the rig's shell, so an announcement from them would show up in it. The
    // clear below removes the one left by the successful call above; without it the final check
    // would fail.
    operations::ServicesInit init;  // no render loop
    init.events = rig.shell;
    auto without_loop = operations::make_services(std::move(init));
    rig.shell->clear();
    auto refused = operations::apply_device_config(*without_loop);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::RenderLoopMissing);
    EXPECT_TRUE(rig.shell->events().empty());
}

TEST(DeviceListEvents, WithoutASinkOrAfterItWentTheChangeStillSucceeds) {
    // Covers services that never had a sink. The second half covers a sink that is destroyed while
    // the services live on.
    Rig quiet(false);
    EXPECT_TRUE(operations::set_sacn_priority(*quiet.services, quiet.device_id, 10));
    EXPECT_TRUE(quiet.shell->events().empty());

    Rig rig;
    // Resetting the rig's pointer destroys the shell, so the weak reference has expired when the
    // change wants to announce. The operation must take that as having no sink and still report
    // success.
    rig.shell.reset();  // the services hold their sink weakly
    EXPECT_TRUE(operations::set_sacn_priority(*rig.services, rig.device_id, 10));
}
