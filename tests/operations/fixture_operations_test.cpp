// The fixtures of a device: a new fixture's defaults, an update that sets
// the required fields always and the optional ones only when given, removal
// that also empties the groups, and the kind of each refusal.

#include "operations/fixture_operations.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "operations/device_operations.hpp"
#include "operations/group_operations.hpp"

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

// Adds, updates and removes fixtures on one device and reads them back through list_devices, so
// the stored state is checked and not just the status returned. The services come from a member
// initializer and so exist before the constructor body adds the device. A last test puts every
// change through the same refusals by way of a table of callables.
struct Rig {
    Rig() {
        device_id =
            operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, {project::OutputProtocol::ArtNet, "ArtNet"})
                ->id;
    }
    // Returns a copy, which later updates do not reach, so a test has to call this again after
    // each change. It expects the device to hold exactly one fixture.
    project::LedFixture only_fixture() const {
        auto devices = operations::list_devices(*services);
        EXPECT_TRUE(devices.ok() && devices->front().fixtures.size() == 1u);
        return devices->front().fixtures.front();
    }
    std::shared_ptr<operations::Services> services = operations::make_services({});
    std::string device_id;
};

// In order: name, LED type, universe 2, start address 5, 30 LEDs and pixel offset 0.
const operations::FixtureFields kFields{"Strip", project::LedType::RGB, 2, 5, 30, 0};

}  // namespace

TEST(FixtureOperations, ANewFixtureTakesTheDefaultsNotGiven) {
    Rig rig;
    // Only the required fields and a colour order are given; the colour temperature of 4000 and
    // the cleared flags checked below are filled in by the operation.
    auto added = operations::add_fixture(*rig.services, rig.device_id, {kFields, {1, 0, 2}, {}});
    ASSERT_TRUE(added.ok());
    const auto stored = rig.only_fixture();
    EXPECT_EQ(stored.id, added->id);
    EXPECT_EQ(stored.name, "Strip");
    EXPECT_EQ(stored.universe, 2);
    EXPECT_EQ(stored.start_address, 5);
    EXPECT_EQ(stored.led_count, 30u);
    EXPECT_EQ(stored.color_temperature_kelvin, 4000);
    EXPECT_FALSE(stored.channel_align);
    EXPECT_FALSE(stored.reverse);
    EXPECT_EQ(stored.matrix_breite, 0u);  // a strip
}

TEST(FixtureOperations, AnUpdateSetsTheOptionalFieldsOnlyWhenGiven) {
    Rig rig;
    const auto id = operations::add_fixture(*rig.services, rig.device_id, {kFields, {1, 0, 2}, {}})->id;
    // The six empty braces are optionals without a value, which means leave as it is. The fields
    // in front of them are required and replace the stored ones, so the LED count goes from 30 to
    // 60.
    operations::FixtureUpdate kept_optionals{{"Renamed", project::LedType::RGB, 3, 1, 60, 10}, {}, {}, {}, {}, {}, {}};
    ASSERT_TRUE(operations::update_fixture(*rig.services, rig.device_id, id, kept_optionals).ok());
    auto stored = rig.only_fixture();
    EXPECT_EQ(stored.name, "Renamed");
    EXPECT_EQ(stored.led_count, 60u);
    EXPECT_EQ(stored.pixel_offset, 10u);
    // The order given when the fixture was added survives an update that does not mention it.
    EXPECT_EQ(stored.color_order, (std::vector<std::uint8_t>{1, 0, 2}));
    EXPECT_EQ(stored.color_temperature_kelvin, 4000);

    // A vector that is present but empty differs from an absent one: it is written and wipes the
    // stored order 1, 0, 2, where plain braces would have kept it.
    operations::FixtureUpdate cleared{kFields, std::vector<std::uint8_t>{}, 2700, 8, false, true, {}};
    ASSERT_TRUE(operations::update_fixture(*rig.services, rig.device_id, id, cleared).ok());
    // The earlier copy still shows the first update, so the fixture is read again.
    stored = rig.only_fixture();
    EXPECT_TRUE(stored.color_order.empty());  // an empty order clears it
    EXPECT_EQ(stored.color_temperature_kelvin, 2700);
    EXPECT_EQ(stored.matrix_breite, 8u);
    EXPECT_FALSE(stored.matrix_serpentin);
    EXPECT_TRUE(stored.matrix_vertikal);
}

TEST(FixtureOperations, ARemovedFixtureLeavesEveryGroup) {
    Rig rig;
    const auto id = operations::add_fixture(*rig.services, rig.device_id, {kFields, {}, {}})->id;
    const auto group = operations::add_fixture_group(*rig.services, rig.device_id, "Front")->id;
    // The fixture has to be in the group first, otherwise the empty list at the end would prove
    // nothing.
    ASSERT_TRUE(operations::assign_fixture_to_group(*rig.services, rig.device_id, group, id, std::nullopt).ok());
    ASSERT_TRUE(operations::remove_fixture(*rig.services, rig.device_id, id).ok());
    // The device is copied out because the list it comes from is a temporary that ends with this
    // statement.
    const auto device = operations::list_devices(*rig.services)->front();
    EXPECT_TRUE(device.fixtures.empty());
    // The group itself outlives its last fixture; just the reference to the fixture is removed.
    ASSERT_EQ(device.fixture_gruppen.size(), 1u);
    EXPECT_TRUE(device.fixture_gruppen[0].fixture_ids.empty());
}

TEST(FixtureOperations, EveryChangeRefusesAnUnknownDeviceOrFixtureAndAPoisonedState) {
    using Change = std::function<OpStatus(const operations::Services&, std::string_view, std::string_view)>;
    // Each entry takes the device id first and the fixture id second. change_fixture gets a
    // callback that does nothing, since the refusal has to come from looking up the ids.
    const Change changes[] = {
        [](const auto& s, auto d, auto f) {
            return operations::update_fixture(s, d, f, {kFields, {}, {}, {}, {}, {}, {}});
        },
        [](const auto& s, auto d, auto f) { return operations::set_fixture_channel_align(s, d, f, true); },
        [](const auto& s, auto d, auto f) { return operations::set_fixture_reverse(s, d, f, true); },
        [](const auto& s, auto d, auto f) { return operations::change_fixture(s, d, f, [](project::LedFixture&) {}); },
        [](const auto& s, auto d, auto f) { return operations::remove_fixture(s, d, f); },
    };
    for (const auto& change : changes) {
        // A rig per change, because the poison flag set at the end of each round would make the
        // next one fail for the wrong reason.
        Rig rig;
        const auto id = operations::add_fixture(*rig.services, rig.device_id, {kFields, {}, {}})->id;
        // The fixture id is a real one, so the unknown device is the sole cause, and the error
        // must carry the id that was not found.
        EXPECT_EQ(change(*rig.services, "nope", id).error(),
                  operations::operation_error(ErrorKind::DeviceNotFound, "nope"));
        EXPECT_EQ(change(*rig.services, rig.device_id, "gone").error(),
                  operations::operation_error(ErrorKind::FixtureNotFound, "gone"));
        // Set last and tried with two valid ids, so nothing but the flag can explain the refusal.
        rig.services->poison->store(true);
        EXPECT_EQ(change(*rig.services, rig.device_id, id).error().kind, ErrorKind::StatePoisoned);
    }
    Rig rig;
    // Adding takes no fixture id and does not fit the table, so its unknown device is checked
    // separately.
    EXPECT_EQ(operations::add_fixture(*rig.services, "nope", {kFields, {}, {}}).error(),
              operations::operation_error(ErrorKind::DeviceNotFound, "nope"));
}
