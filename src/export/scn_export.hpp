#pragma once

// An SCN export of one device after its preparation has passed: every frame
// laid out as universe blocks, re-anchored to the pixel block when needed,
// with the aux universe's block as a record of its own.

#include <filesystem>

#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"
#include "export/scn_preparation.hpp"

namespace glowmere::exports {

// Write and flush failures read "Fehler beim Schreiben der .scn-Datei: <error>".
util::Result<ExportStats> export_scn(FrameSource& source, const OfflineRenderPlan& plan, const ScnPlan& scn,
                                     const std::filesystem::path& target);

}  // namespace glowmere::exports
