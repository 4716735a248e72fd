#pragma once

// A TPM2 export of one device: every frame's channel bytes with the fixtures'
// colour orders applied, as a serial or network TPM2 stream.

#include <filesystem>

#include "export/export_device.hpp"
#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"
#include "export/tpm2_stream_writer.hpp"

namespace glowmere::exports {

// A frame too large for the form is refused before the file is started (every
// frame has the same length). A failed final flush reads "TPM2 Flush
// fehlgeschlagen: <system error>".
util::Result<ExportStats> export_tpm2(FrameSource& source, const OfflineRenderPlan& plan, const ExportDevice& device,
                                      Tpm2Form form, const std::filesystem::path& target);

}  // namespace glowmere::exports
