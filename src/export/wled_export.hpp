#pragma once

// A WLED export of one device: every frame as RGB pixels, or RGBW pixels when
// one of its fixtures is RGBW, behind the header with the CRC of all frames.

#include <filesystem>

#include "export/export_device.hpp"
#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"

namespace glowmere::exports {

// The header's LED count is the fixtures' LED total modulo 65536; frames of
// another length (more than 65535 LEDs) are refused before the file is
// started. Writer errors and a failed final flush read "Fehler beim
// Schreiben der .wled-Datei: <text>".
util::Result<ExportStats> export_wled(FrameSource& source, const OfflineRenderPlan& plan, const ExportDevice& device,
                                      std::uint8_t fps, const std::filesystem::path& target);

}  // namespace glowmere::exports
