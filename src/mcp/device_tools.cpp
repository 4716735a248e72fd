// The device tools: list the output devices, add an Art-Net device, remove
// one, put a fixture on a device and apply the device list as the render
// loop's output routing. Thin adapters over the device, fixture and device
// configuration operations, which announce every change.

#include <cstdint>
#include <string>

#include "mcp/tool_bodies.hpp"
#include "mcp/tool_support.hpp"
#include "operations/device_config_operations.hpp"
#include "operations/device_operations.hpp"
#include "operations/fixture_operations.hpp"
#include "project/device_json.hpp"
#include "project/led_fixture.hpp"

namespace glowmere::mcp::tools {
namespace {

// The MCP's own text for a device it cannot find (-32602), else the common ones.
ToolError device_tool_error(const operations::OperationError& error) {
    if (error.kind == operations::ErrorKind::DeviceNotFound)
        return invalid_params("Device '" + error.detail + "' not found");
    return common_tool_error(error);
}

// Any text other than the three named corners starts top left.
project::MatrixStart matrix_start_from(const std::optional<std::string>& text) {
    for (auto start :
         {project::MatrixStart::ObenRechts, project::MatrixStart::UntenLinks, project::MatrixStart::UntenRechts})
        if (text && *text == project::matrix_start_name(start)) return start;
    return project::MatrixStart::ObenLinks;
}

}  // namespace

Reply list_devices(ToolEnv env) {
    auto devices = operations::list_devices(*env.services);
    if (!devices) co_return util::Err(common_tool_error(devices.error()));
    co_return text_tool_result(project::serialize_device_list_pretty(*devices));
}

Reply add_device(ToolEnv env, AddDeviceRequest request) {
    // The address is not checked: output goes to it only once the
    // configuration is applied.
    auto device = operations::add_device(*env.services, {std::move(request.name), std::move(request.ip), request.port},
                                         {project::OutputProtocol::ArtNet, "ArtNet"});
    if (!device) co_return util::Err(common_tool_error(device.error()));
    co_return text_tool_result(project::serialize_device_pretty(*device));
}

Reply remove_device(ToolEnv env, RemoveDeviceRequest request) {
    auto removed = operations::remove_device(*env.services, request.device_id);
    if (!removed) co_return util::Err(device_tool_error(removed.error()));
    co_return text_tool_result("Device '" + request.device_id + "' removed");
}

Reply add_fixture(ToolEnv env, AddFixtureRequest request) {
    // The type is checked before the device is looked up.
    auto led_type = project::parse_led_type(request.led_type);
    if (!led_type) co_return util::Err(invalid_params(project::unknown_led_type_message_mcp(request.led_type)));
    operations::NewFixture fixture{{std::move(request.name), *led_type, request.universe, request.start_address,
                                    request.led_count, request.pixel_offset},
                                   {},
                                   {request.matrix_breite.value_or(0), request.matrix_serpentin.value_or(true),
                                    request.matrix_vertikal.value_or(false), matrix_start_from(request.matrix_start)}};
    auto added = operations::add_fixture(*env.services, request.device_id, std::move(fixture));
    if (!added) co_return util::Err(device_tool_error(added.error()));
    co_return text_tool_result(project::serialize_led_fixture_pretty(*added));
}

Reply apply_device_config(ToolEnv env) {
    auto applied = operations::apply_device_config(*env.services);
    if (!applied) {
        // A rig too large for the render loop is the caller's to fix.
        if (applied.error().kind == operations::ErrorKind::Refused)
            co_return util::Err(invalid_params(std::move(applied).error().detail));
        co_return util::Err(common_tool_error(applied.error()));
    }
    std::uint64_t total = 0;
    for (const auto& device : *applied)
        for (const auto& fixture : device.fixtures) total += fixture.led_count;
    co_return text_tool_result("Device config applied: " + std::to_string(total) + " total pixels");
}

}  // namespace glowmere::mcp::tools
