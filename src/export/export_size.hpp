#pragma once

// The up-front refusal of an export whose file could not be written: the
// size is known from the frame count before the first frame is rendered, so
// an export that would run for hours and then fail is refused at once.

#include <cstdint>
#include <filesystem>

#include "util/result.hpp"

namespace glowmere::exports {

// Far beyond any show a controller plays back (a 10-minute, 60 fps export of
// 10,000 RGB LEDs is about 1 GiB), yet small enough to stop a mistyped
// duration or frame rate.
inline constexpr std::uint64_t kMaxExportFileSize = std::uint64_t{64} << 30;

// "Export zu gross: <n> Byte (hoechstens 68719476736 Byte)" or, when the
// target's file system reports less room, "Nicht genug freier Speicherplatz
// fuer den Export: <n> Byte benoetigt, <m> Byte frei". A folder whose free
// space cannot be read is not refused here (creating the file reports it).
util::Status check_export_size(const std::filesystem::path& target, std::uint64_t file_size);

}  // namespace glowmere::exports
