#pragma once

// The copies an export takes of a device: its fixtures as render inputs and
// DMX placements, and their colour orders. Made from a copy of the device
// list; everything after works on these alone.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/output/output_config.hpp"
#include "export/export_fixture.hpp"
#include "project/device.hpp"

namespace glowmere::exports {

ExportFixture export_fixture_of(const project::LedFixture& fixture);
ExportChannelSpan channel_span_of(const project::LedFixture& fixture);

struct ExportDevice {
    std::vector<ExportFixture> fixtures;
    std::vector<ExportChannelSpan> spans;
    std::vector<std::vector<std::uint8_t>> color_orders;
    std::optional<engine::CanvasLayout> canvas;  // the device's own, when the canvas places its fixtures
};

// Without a canvas layout: the caller adds the device's own (build_canvas_layout).
ExportDevice export_device_of(const project::Device& device);

}  // namespace glowmere::exports
