#pragma once

// The front-end files compiled into the program: each entry is one file of
// ui/ under its key (its path below ui/, beginning with "/"), stored as one
// Brotli stream. The table is generated at build time (cmake/embed_files.cmake).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace glowmere::app {

struct EmbeddedFileEntry {
    std::string_view key;
    const std::uint8_t* data;  // the Brotli stream
    std::size_t size;
};

std::span<const EmbeddedFileEntry> embedded_file_entries();

}  // namespace glowmere::app
