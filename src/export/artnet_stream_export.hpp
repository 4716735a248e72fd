#pragma once

// An Art-Net stream export of every device with fixtures: each device's frame
// with its colour orders applied, laid out from its lowest universe, merged
// by OR into the universes in which an LED begins, one ArtDmx record per
// universe and frame.

#include <filesystem>
#include <span>

#include "export/export_device.hpp"
#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"

namespace glowmere::exports {

// `plans[d]` is device d's render plan (all have the same frame count). A
// universe the Art-Net port-address cannot carry (32768 and above) is refused
// before the file is started with the packet builder's text. Logs the
// summary line at INFO.
util::Result<ExportStats> export_artnet_stream(FrameSource& source, std::span<const OfflineRenderPlan> plans,
                                               std::span<const ExportDevice> devices, std::uint8_t fps,
                                               const std::filesystem::path& target);

}  // namespace glowmere::exports
