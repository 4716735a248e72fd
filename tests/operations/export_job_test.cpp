// An export on a thread of its own: its refusals come back to the awaiting
// task as the export operation's kinds, it is known to the application only
// while it runs, and one asked for while the application stops is called off.

#include "operations/export_job.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "export/frame_source.hpp"
#include "support/temp_dir.hpp"

namespace asio = boost::asio;
namespace operations = glowmere::operations;
using operations::ErrorKind;

namespace {

using Outcome = operations::OpResult<glowmere::exports::ExportStats>;

// use_future needs a default-constructible result.
asio::awaitable<std::optional<Outcome>> job_of(operations::ServicesHandle services, operations::ExportRequest request) {
    auto running = operations::run_export_job(std::move(services), std::move(request));
    co_return co_await std::move(running);
}

Outcome run_job(operations::ServicesHandle services, operations::ExportRequest request) {
    asio::io_context io;
    auto done = asio::co_spawn(io, job_of(std::move(services), std::move(request)), asio::use_future);
    io.run();
    return std::move(*done.get());
}

operations::ExportRequest request_into(const glowmere::testing::TempDir& folder) {
    operations::ExportRequest request;
    request.format = operations::ExportFormat::Wled;
    request.device_id = "missing";
    request.path = folder.path() / "out.bin";
    return request;
}

}  // namespace

TEST(ExportJob, ARefusalComesBackAndTheJobIsForgotten) {
    glowmere::testing::TempDir folder("export-job");
    auto services = operations::make_services({});
    auto refused = run_job(services, request_into(folder));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::DeviceNotFound, "missing"));
    EXPECT_TRUE(services->subsystems->names().empty());
    EXPECT_TRUE(folder.entries().empty());
}

TEST(ExportJob, AnExportAskedForWhileTheApplicationStopsIsCalledOff) {
    glowmere::testing::TempDir folder("export-job");
    auto services = operations::make_services({});
    services->subsystems->stop_all();
    auto refused = run_job(services, request_into(folder));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), operations::operation_error(ErrorKind::Refused, glowmere::exports::kExportCancelled));
    EXPECT_TRUE(folder.entries().empty());
}
