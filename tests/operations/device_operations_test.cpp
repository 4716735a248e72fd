// The device list: a new device's starting values, a refused protocol that
// leaves the other fields changed, the sACN priority's upper bound, and the
// kind each refusal has.

#include "operations/device_operations.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;
using operations::OpStatus;

namespace {

// A choice pairs the protocol with the text it was given as.
const operations::ProtocolChoice kArtNet{project::OutputProtocol::ArtNet, "ArtNet"};
// No protocol matches this text, which then becomes the detail of the error.
const operations::ProtocolChoice kUnknown{std::nullopt, "DMX512"};

// Gives a copy of the single device. If the list cannot be read or is empty, the test fails and an
// empty Device is returned, so front() is not called on an empty list.
project::Device only_device(const operations::Services& services) {
    auto devices = operations::list_devices(services);
    EXPECT_TRUE(devices.ok() && devices->size() == 1u);
    return devices.ok() && !devices->empty() ? devices->front() : project::Device{};
}

}  // namespace

TEST(DeviceOperations, ANewDeviceStartsDisconnectedAtPriority100) {
    auto services = operations::make_services({});
    auto first = operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, kArtNet);
    // The same name and address again: duplicates are accepted, and the id is what tells the two
    // apart.
    auto second = operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, kArtNet);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->status, project::DeviceStatus::disconnected());
    EXPECT_EQ(first->sacn_priority, 100);
    EXPECT_EQ(first->connection, (project::ConnectionInfo{"10.0.0.2", 6454}));
    auto listed = operations::list_devices(*services);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].id, first->id);  // insertion order

    auto refused = operations::add_device(*services, {"X", "10.0.0.3", 1}, kUnknown);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::UnknownProtocol, "DMX512"));
    // Adding with an unknown protocol leaves the list alone, unlike the update in the next test.
    EXPECT_EQ(operations::list_devices(*services)->size(), 2u);
}

TEST(DeviceOperations, ARefusedProtocolLeavesTheOtherFieldsChanged) {
    auto services = operations::make_services({});
    const auto id = operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, kArtNet)->id;
    // Name and connection are written before the protocol is judged, and the old protocol stays. A
    // caller must not take this error to mean that nothing changed.
    auto refused = operations::update_device(*services, id, {"Renamed", "10.0.0.9", 5568}, kUnknown);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::UnknownProtocol);
    const auto device = only_device(*services);
    EXPECT_EQ(device.name, "Renamed");
    EXPECT_EQ(device.connection, (project::ConnectionInfo{"10.0.0.9", 5568}));
    EXPECT_EQ(device.protocol, project::OutputProtocol::ArtNet);
}

TEST(DeviceOperations, TheSacnPriorityIsLoweredTo200) {
    auto services = operations::make_services({});
    const auto id = operations::add_device(*services, {"Bar", "10.0.0.2", 5568}, kArtNet)->id;
    // There is an upper bound only: 0 is kept, while 201 and 255, the largest value the type
    // holds, both become 200. Lowering counts as a success, so the caller is not told.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {150, 150}, {200, 200}, {201, 200}, {255, 200}};
    for (const auto& [given, kept] : cases) {
        ASSERT_TRUE(operations::set_sacn_priority(*services, id, given).ok());
        // The cast makes the message show a number, as a uint8_t would be printed as a character.
        EXPECT_EQ(only_device(*services).sacn_priority, kept) << int(given);
    }
    EXPECT_EQ(operations::kMaxSacnPriority, 200);
}

TEST(DeviceOperations, AnUnknownDeviceAndAPoisonedStateAreRefusedByEveryChange) {
    using Change = std::function<OpStatus(const operations::Services&)>;
    // Every entry is an operation that looks up a device by its id, here one that no device has.
    const Change changes[] = {
        [](const auto& s) {
            return operations::update_device(s, "nope", {"N", "1.2.3.4", 1}, kArtNet);
        },
        [](const auto& s) { return operations::remove_device(s, "nope"); },
        [](const auto& s) { return operations::set_sacn_priority(s, "nope", 10); },
        [](const auto& s) { return operations::set_export_konfiguration(s, "nope", std::nullopt); },
    };
    for (const auto& change : changes) {
        // New services for each change, because the poison set below stays set.
        auto services = operations::make_services({});
        ASSERT_TRUE(operations::add_device(*services, {"Bar", "10.0.0.2", 6454}, kArtNet).ok());
        EXPECT_EQ(change(*services).error(), operations::operation_error(ErrorKind::DeviceNotFound, "nope"));
        EXPECT_EQ(operations::list_devices(*services)->size(), 1u);
        services->poison->store(true);
        // The same call as before with the id still unknown, so the poison has to be checked
        // before the device is looked up.
        EXPECT_EQ(change(*services).error().kind, ErrorKind::StatePoisoned);
    }
    // These three operations take no device id, so they do not fit the table above.
    auto services = operations::make_services({});
    services->poison->store(true);
    EXPECT_EQ(operations::add_device(*services, {"Bar", "1.2.3.4", 1}, kUnknown).error().kind,
              ErrorKind::StatePoisoned);  // before the protocol
    EXPECT_EQ(operations::set_network_interface(*services, "10.0.0.1").error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::replace_devices(*services, {}).error().kind, ErrorKind::StatePoisoned);
}

TEST(DeviceOperations, ReplacingTheListAndTheExportPorts) {
    auto services = operations::make_services({});
    project::Device loaded;
    loaded.id = "loaded";
    loaded.name = "From a project";
    // The device keeps the id it brings along, whereas add_device gives out a new one.
    ASSERT_TRUE(operations::replace_devices(*services, {loaded}).ok());
    EXPECT_EQ(only_device(*services).id, "loaded");

    project::ExportKonfiguration ports;
    ports.controller_port_anzahl = 4;
    ports.ports.push_back({"P1", 100, 1, 0, project::LedType::RGB, false});
    ASSERT_TRUE(operations::set_export_konfiguration(*services, "loaded", ports).ok());
    EXPECT_EQ(only_device(*services).export_konfiguration, ports);
    // An empty optional removes the stored configuration rather than leaving it as it was.
    ASSERT_TRUE(operations::set_export_konfiguration(*services, "loaded", std::nullopt).ok());
    EXPECT_FALSE(only_device(*services).export_konfiguration.has_value());
}
