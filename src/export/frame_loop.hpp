#pragma once

// The loop every export format shares: frames 0 to count - 1 are rendered in
// order and each is handed to the format's writer before the next is asked
// for, so an export holds one frame per device however long the sequence is.

#include <cstdint>
#include <vector>

#include "export/export_stats.hpp"
#include "export/frame_source.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

// `write(index, rendered)` for every frame, `rendered` holding one entry per
// exported device; a called-off render ends the loop with kExportCancelled,
// a failed write with its error.
template <class Write>
util::Status write_each_frame(FrameSource& source, std::uint64_t frame_count,
                              std::vector<std::vector<std::uint8_t>>& rendered, Write&& write) {
    for (std::uint64_t i = 0; i < frame_count; ++i) {
        if (!source.render(i, rendered)) return util::Err(kExportCancelled);
        if (auto written = write(i, rendered); !written) return written;
    }
    return util::Ok();
}

// What every export reports: its frames, its length and the file's size.
inline ExportStats frame_stats(std::uint64_t frame_count, std::uint64_t duration_ms, std::uint64_t file_size) {
    ExportStats stats;
    stats.frame_count = frame_count;
    stats.duration_ms = duration_ms;
    stats.file_size = file_size;
    return stats;
}

}  // namespace glowmere::exports
