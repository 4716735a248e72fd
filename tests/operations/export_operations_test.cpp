// The checks an export makes before it renders anything: the device asked
// for must exist and hold fixtures; an Art-Net stream needs at least one
// device with fixtures. Each has its own error kind, and nothing is written.

#include "operations/export_operations.hpp"

#include <gtest/gtest.h>

#include "operations/device_operations.hpp"
#include "support/temp_dir.hpp"

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;
using operations::ExportFormat;

namespace {

struct Rig {
    Rig() : folder("export-ops") {
        services = operations::make_services({});
        empty_device =
            operations::add_device(*services, {"Empty", "127.0.0.1", 6454}, {project::OutputProtocol::ArtNet, {}})->id;
    }
    operations::ExportRequest request(ExportFormat format, std::string device_id) const {
        operations::ExportRequest r;
        r.format = format;
        r.device_id = std::move(device_id);
        r.path = folder.path() / "out.bin";
        return r;
    }

    glowmere::testing::TempDir folder;
    std::shared_ptr<operations::Services> services;
    std::string empty_device;
};

}  // namespace

TEST(ExportChecks, EachRefusalHasItsKindAndWritesNothing) {
    Rig rig;
    struct Case {
        ExportFormat format;
        std::string device_id;
        operations::OperationError want;
    };
    const Case cases[] = {
        {ExportFormat::Wled, "missing", operations::operation_error(ErrorKind::DeviceNotFound, "missing")},
        {ExportFormat::Scn, rig.empty_device, operations::operation_error(ErrorKind::DeviceWithoutFixtures)},
        {ExportFormat::Tpm2Serial, rig.empty_device, operations::operation_error(ErrorKind::DeviceWithoutFixtures)},
        {ExportFormat::ArtnetStream, "", operations::operation_error(ErrorKind::NoDevicesWithFixtures)},
    };
    for (const auto& c : cases) {
        auto result = operations::export_sequence(*rig.services, rig.request(c.format, c.device_id));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.want);
    }
    EXPECT_TRUE(rig.folder.entries().empty());
}

TEST(ExportChecks, APoisonedStateIsReportedFirst) {
    Rig rig;
    rig.services->poison->store(true);
    auto result = operations::export_sequence(*rig.services, rig.request(ExportFormat::Wled, "missing"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ErrorKind::StatePoisoned);
}
