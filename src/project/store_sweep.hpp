#pragma once

#include <cstddef>
#include <filesystem>

namespace glowmere::project {

// Removes the temporary files that killed writes of the data directory's
// stores (autosave copy, recent list, presets, script library, control and
// MCP settings) left in `dir`; returns how many went. Run once at start-up.
std::size_t sweep_store_temporaries(const std::filesystem::path& dir);

}  // namespace glowmere::project
