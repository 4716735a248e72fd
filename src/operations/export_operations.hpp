#pragma once

// Exporting a sequence to a file: the devices, canvas and effect registry are
// copied out of the services (each store locked only for its copy), the
// sequence is rendered offline through the live frame path and written frame
// by frame in the chosen format. Nothing goes to the render loop.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/timeline/sequence.hpp"
#include "export/export_stats.hpp"
#include "operations/export_formats.hpp"
#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

struct ExportRequest {
    ExportFormat format = ExportFormat::Wled;
    engine::Sequence sequence;
    std::uint32_t framerate = 30;  // inside the format's range, or the export is refused
    std::string device_id;         // the exported device; every device with fixtures for ArtnetStream
    std::filesystem::path path;
};

// Runs on the calling thread until the file is written. UnknownExportFormat,
// FramerateOutOfRange (the format's range: find_export_format), StatePoisoned,
// DeviceNotFound (detail: the id), NoDevicesWithFixtures (an Art-Net stream),
// DeviceWithoutFixtures, or Refused with the export
// layer's own text: a rig too large to render, the renderer's checks, the SCN
// checks, the file and writer errors, "Export abgebrochen" when `cancel` was set.
OpResult<exports::ExportStats> export_sequence(const Services& services, ExportRequest request,
                                               const std::atomic<bool>* cancel = nullptr);

}  // namespace glowmere::operations
