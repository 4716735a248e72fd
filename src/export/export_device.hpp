#pragma once

// The copies an export takes of a device: its fixtures as render inputs and
// DMX placements, their colour orders and their canvas layout. Made while the
// device list is locked; everything after works on these alone.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "export/canvas_layout.hpp"
#include "export/export_fixture.hpp"
#include "project/device.hpp"

namespace glowmere::exports {

ExportFixture export_fixture_of(const project::LedFixture& fixture);
ExportChannelSpan channel_span_of(const project::LedFixture& fixture);

struct ExportDevice {
    std::vector<ExportFixture> fixtures;
    std::vector<ExportChannelSpan> spans;
    std::vector<std::vector<std::uint8_t>> color_orders;
    std::optional<CanvasLayout> canvas;
};

ExportDevice export_device_of(const project::Device& device, const std::optional<project::CanvasConfig>& canvas);

// Every device with at least one fixture, in list order.
std::vector<ExportDevice> collect_export_devices(std::span<const project::Device> devices,
                                                 const std::optional<project::CanvasConfig>& canvas);

}  // namespace glowmere::exports
