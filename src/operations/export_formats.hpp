#pragma once

// Everything that sets one export format apart, in one record per format:
// which devices it exports, what it does before its file is written, its
// writer and the frame rates it takes. The export operation runs every format
// through the same steps with its record; the export command checks the rate
// against the same range.

#include <cstdint>
#include <filesystem>
#include <span>
#include <variant>

#include "export/export_device.hpp"
#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "export/offline_render_plan.hpp"
#include "export/scn_preparation.hpp"
#include "project/device.hpp"
#include "util/result.hpp"

namespace glowmere::operations {

enum class ExportFormat : std::uint8_t { Scn, Wled, Tpm2Serial, Tpm2Net, ArtnetStream };

enum class ExportedDevices : std::uint8_t {
    Named,              // the one device the request names; it must hold fixtures
    EveryWithFixtures,  // every device that holds fixtures, in list order
};

struct FramerateRange {
    std::uint32_t lowest = 1;
    std::uint32_t highest = 1;
    constexpr bool contains(std::uint32_t rate) const { return rate >= lowest && rate <= highest; }
};

// One export once its devices are chosen and planned: everything a
// preparation and a writer read. `stored[i]` is the device `devices[i]` and
// `plans[i]` were made from.
struct ExportInput {
    std::span<const project::Device* const> stored;
    std::span<const exports::ExportDevice> devices;
    std::span<const exports::OfflineRenderPlan> plans;
    std::uint32_t framerate = 0;  // inside the format's range
    std::filesystem::path path;
};

// What a preparation hands its writer (nothing for a format without one).
using PreparedExport = std::variant<std::monostate, exports::ScnPlan>;

struct ExportFormatDescriptor {
    ExportFormat format;
    ExportedDevices devices;
    FramerateRange framerates;
    // Before the render is planned (the devices' records are made, their
    // canvas layouts not yet): lines the format logs first. May be empty.
    void (*announce)(std::span<const exports::ExportDevice> devices, std::uint32_t framerate);
    // Before the file is started: the format's own checks, over sample
    // frames rendered from the start. May be empty.
    util::Result<PreparedExport> (*prepare)(const ExportInput& input, exports::FrameSource& samples);
    // Renders every frame from `source` into the file.
    util::Result<exports::ExportStats> (*write)(exports::FrameSource& source, const ExportInput& input,
                                                const PreparedExport& prepared);
};

// The record of `format`; none for a value outside the known formats.
const ExportFormatDescriptor* find_export_format(ExportFormat format);

}  // namespace glowmere::operations
