#pragma once

// The canvas layout of one exported device: where each of its placed
// fixtures sits on a canvas sized to that device's fixtures alone, by the
// live output's layout rule. The offline renderer positions LEDs by it when
// every fixture of the device is placed.

#include <optional>
#include <span>

#include "engine/output/output_config.hpp"
#include "project/led_fixture.hpp"
#include "project/led_layout.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

// None without a canvas or when none of the fixtures is placed on it. A
// matrix's last row counts even when it is not full. A canvas side beyond
// the signed 32-bit coordinates is refused with
// "Canvas-Layout zu gross: <w> x <h> (hoechstens 2147483647 je Seite)".
util::Result<std::optional<engine::CanvasLayout>> build_canvas_layout(
    const std::optional<project::CanvasConfig>& canvas, std::span<const project::LedFixture> fixtures);

}  // namespace glowmere::exports
