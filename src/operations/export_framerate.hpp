#pragma once

// The frame rates an export takes: from 1 up to 120 frames per second for
// SCN files, up to 255 for every other format. Checked before the devices
// are looked at; the front doors say a refused rate in their own words.

#include <cstdint>

#include "operations/export_operations.hpp"

namespace glowmere::operations {

inline constexpr std::uint32_t kLowestExportFramerate = 1;

constexpr std::uint32_t highest_export_framerate(ExportFormat format) {
    return format == ExportFormat::Scn ? 120 : 255;
}

constexpr bool export_framerate_allowed(ExportFormat format, std::uint32_t framerate) {
    return framerate >= kLowestExportFramerate && framerate <= highest_export_framerate(format);
}

}  // namespace glowmere::operations
