// The checks an export makes before it renders anything: the frame rate must
// lie in the format's range; the device asked for must exist and hold
// fixtures; an Art-Net stream needs at least one device with fixtures. Each has
// its own error kind, and nothing is written.

#include "operations/export_operations.hpp"

#include <gtest/gtest.h>

#include "operations/device_operations.hpp"
#include "operations/fixture_operations.hpp"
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
    operations::ExportRequest request(ExportFormat format, std::string device_id, std::uint32_t framerate = 30) const {
        operations::ExportRequest r;
        r.format = format;
        r.framerate = framerate;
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

// A door that forgot the command's own check still gets no file at a rate the
// format cannot hold: SCN plays 1 to 120 frames a second, the other formats
// store the rate in one byte (1 to 255). The rate is checked before the
// devices, as the command checks it.
TEST(ExportChecks, TheOperationRefusesARateOutsideTheFormatsRange) {
    Rig rig;
    struct Case {
        ExportFormat format;
        std::uint32_t framerate;
        ErrorKind want;
    };
    const Case cases[] = {
        {ExportFormat::Scn, 0, ErrorKind::FramerateOutOfRange},
        {ExportFormat::Scn, 1, ErrorKind::DeviceNotFound},
        {ExportFormat::Scn, 120, ErrorKind::DeviceNotFound},
        {ExportFormat::Scn, 121, ErrorKind::FramerateOutOfRange},
        {ExportFormat::Wled, 0, ErrorKind::FramerateOutOfRange},
        {ExportFormat::Wled, 255, ErrorKind::DeviceNotFound},
        {ExportFormat::Wled, 256, ErrorKind::FramerateOutOfRange},
        {ExportFormat::Tpm2Serial, 256, ErrorKind::FramerateOutOfRange},
        {ExportFormat::Tpm2Net, 4'294'967'295u, ErrorKind::FramerateOutOfRange},
        {ExportFormat::ArtnetStream, 255, ErrorKind::NoDevicesWithFixtures},
        {ExportFormat::ArtnetStream, 256, ErrorKind::FramerateOutOfRange},
    };
    for (const auto& c : cases) {
        auto result = operations::export_sequence(*rig.services, rig.request(c.format, "missing", c.framerate));
        ASSERT_FALSE(result) << c.framerate;
        EXPECT_EQ(result.error().kind, c.want) << static_cast<int>(c.format) << " at " << c.framerate;
    }
    EXPECT_TRUE(rig.folder.entries().empty());
}

// One rate above a byte would have been stored as 0 in the file's header; it
// is refused, while the highest rate the format holds is written.
TEST(ExportChecks, ARateBeyondAByteWritesNoFile) {
    Rig rig;
    const auto lit =
        operations::add_device(*rig.services, {"Lit", "127.0.0.1", 6454}, {project::OutputProtocol::ArtNet, {}})->id;
    operations::NewFixture strip;
    strip.fields = {"Strip", project::LedType::RGB, 1, 1, 2, 0};
    ASSERT_TRUE(operations::add_fixture(*rig.services, lit, strip));
    for (const auto format : {ExportFormat::Wled, ExportFormat::ArtnetStream}) {
        auto request = rig.request(format, lit, 256);
        request.sequence.duration_ms = 1000;
        auto refused = operations::export_sequence(*rig.services, request);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::FramerateOutOfRange);
        EXPECT_TRUE(rig.folder.entries().empty());

        request.framerate = 255;
        auto written = operations::export_sequence(*rig.services, request);
        ASSERT_TRUE(written) << written.error().detail;
        EXPECT_EQ(written->frame_count, 255u);
        EXPECT_EQ(rig.folder.entries(), std::vector<std::string>{"out.bin"});
        std::filesystem::remove(rig.folder.path() / "out.bin");
    }
}

TEST(ExportChecks, EachFormatsRangeIsTheOneItsRecordNames) {
    struct Case {
        ExportFormat format;
        std::uint32_t lowest, highest;
        operations::ExportedDevices devices;
    };
    const Case cases[] = {
        {ExportFormat::Scn, 1, 120, operations::ExportedDevices::Named},
        {ExportFormat::Wled, 1, 255, operations::ExportedDevices::Named},
        {ExportFormat::Tpm2Serial, 1, 255, operations::ExportedDevices::Named},
        {ExportFormat::Tpm2Net, 1, 255, operations::ExportedDevices::Named},
        {ExportFormat::ArtnetStream, 1, 255, operations::ExportedDevices::EveryWithFixtures},
    };
    for (const auto& c : cases) {
        const auto* format = operations::find_export_format(c.format);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->format, c.format);
        EXPECT_EQ(format->framerates.lowest, c.lowest);
        EXPECT_EQ(format->framerates.highest, c.highest);
        EXPECT_EQ(format->devices, c.devices);
        EXPECT_NE(format->write, nullptr);
    }
    EXPECT_EQ(operations::find_export_format(static_cast<ExportFormat>(99)), nullptr);
    Rig rig;
    auto unknown = operations::export_sequence(*rig.services, rig.request(static_cast<ExportFormat>(99), "missing"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, ErrorKind::UnknownExportFormat);
}
