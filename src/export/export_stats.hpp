#pragma once

#include <cstdint>
#include <optional>

namespace glowmere::exports {

// What an export reports; the optional figures belong to one format each.
struct ExportStats {
    std::uint64_t frame_count = 0;
    std::uint64_t duration_ms = 0;
    std::uint64_t file_size = 0;                   // as the file system reports it
    std::optional<std::uint64_t> bytes_per_frame;  // TPM2
    std::optional<std::uint64_t> packet_count;     // Art-Net stream
    std::optional<std::uint64_t> universe_count;   // Art-Net stream
    friend bool operator==(const ExportStats&, const ExportStats&) = default;
};

}  // namespace glowmere::exports
