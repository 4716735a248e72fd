#pragma once

// Maps one device's rendered DMX data onto what a `.scn` file can hold: one
// contiguous block of pixel universes from an anchor universe, at most one aux
// universe, one colour format, one mapping rule and at most 32 output
// descriptors that read only rendered data. Every check runs on the device
// data alone, so an export is refused before its file is started.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/channel_layout.hpp"
#include "export/frame_source.hpp"
#include "export/scn_file_writer.hpp"
#include "project/device.hpp"

namespace glowmere::exports {

struct ScnPlan {
    ScnLayout layout;
    std::vector<std::string> output_names;  // one per descriptor
    FrameLayout frames;                     // the rendered frames as universe blocks
    std::uint16_t anchor = 0;
    std::optional<std::uint16_t> aux_universe;
    // The laid-out frames go to the file as they are (no re-anchoring, no aux).
    bool frames_as_laid_out = true;
};

// The two lines logged before the render: the fixture count and frame rate,
// then one line per fixture.
void log_scn_fixtures(std::span<const ExportChannelSpan> spans, std::uint32_t framerate);

// The checks in their order, the descriptors and their coverage. Logs the
// universe layout, then frame 0's summary and the sample frames (rendered
// from `samples`, in order, up to the last one wanted), then the warnings and
// the choice of outputs: a refused export has logged its samples too. The
// samples are not rendered when INFO is off. kExportCancelled when `samples`
// was called off.
util::Result<ScnPlan> prepare_scn_export(std::span<const ExportChannelSpan> spans,
                                         const std::optional<project::ExportKonfiguration>& config,
                                         std::uint32_t framerate, std::uint64_t frame_count, FrameSource& samples);

// Logs frame 0's summary and the sample dumps of frames 0, 120 and 240
// (other indices log nothing).
void log_scn_frame_sample(std::uint64_t index, std::span<const std::uint8_t> laid_out, std::uint64_t block_count);

// One laid-out frame re-anchored: `pixel_universes` blocks from `anchor`,
// each copied from the source when it lies inside it, else zero.
void rebase_universe_frame(std::span<const std::uint8_t> laid_out, std::uint16_t base_universe, std::uint16_t anchor,
                           std::uint64_t pixel_universes, std::span<std::uint8_t> out);
// The aux universe's block of one laid-out frame, zero when outside it.
void scn_aux_block(std::span<const std::uint8_t> laid_out, std::uint16_t base_universe, std::uint16_t aux,
                   DmxBlock& out);

// Sorted by start then end; overlapping and touching ranges merged.
std::vector<ChannelRange> merge_channel_ranges(std::vector<ChannelRange> ranges);

// The smallest start universe of a non-aux port with pixels, if any.
std::optional<std::uint16_t> lowest_pixel_port_universe(const std::optional<project::ExportKonfiguration>& config);

std::uint16_t scn_anchor_universe(const std::optional<project::ExportKonfiguration>& config,
                                  std::span<const ExportChannelSpan> spans,
                                  std::span<const std::uint16_t> aux_universes, std::uint16_t base_universe);

}  // namespace glowmere::exports
