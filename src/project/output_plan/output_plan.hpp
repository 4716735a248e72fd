#pragma once

// The output plan: the render loop's output configuration, built here and
// nowhere else from the device list, the network interface and the canvas.
// Every fixture gets its place in the global pixel buffer (device order, then
// fixture order), Art-Net and sACN fixtures are split over 512-channel
// universes and grouped per device and universe, TPM2.net fixtures go out
// whole, and placed fixtures form the canvas layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/output/output_config.hpp"
#include "project/device.hpp"
#include "project/led_layout.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// The most LEDs the pixel buffer may hold. Device data is not checked
// otherwise, but a total beyond this (or one that overflows) would make the
// render thread allocate without bound, so it is refused.
inline constexpr std::uint64_t kMaxTotalLeds = 16'777'216;

// "Zu viele LEDs insgesamt: <n> (hoechstens 16777216)" beyond kMaxTotalLeds.
util::Status check_total_leds(std::uint64_t total);
// Refuses sizes the render loop could not hold, before anything is changed:
// "Zu viele LEDs insgesamt: <n> (hoechstens 16777216)" and
// "Canvas-Layout zu gross: <w> x <h> (hoechstens 2147483647 je Seite)".
util::Status check_output_plan_sizes(const std::vector<project::Device>& devices,
                                     const std::optional<project::CanvasConfig>& canvas);

// Rewrites every fixture's `pixel_offset` and builds the configuration. Call
// check_output_plan_sizes first; this one never fails.
engine::OutputConfig build_output_plan(std::vector<project::Device>& devices,
                                       const std::optional<std::string>& network_interface,
                                       const std::optional<project::CanvasConfig>& canvas);

// The sACN destination for an address as stored: the trimmed address, or
// the universe's multicast group 239.255.<hi>.<lo> when it is empty.
std::string sacn_target(std::string_view ip, std::uint16_t universe, std::uint16_t port);

}  // namespace glowmere::project
