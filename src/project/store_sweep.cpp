/*
 * Clears leftover temporary files for a fixed list of store files, one sweep per name, and adds up
 * the counts.
 */
#include "project/store_sweep.hpp"

#include <string>
#include <string_view>

#include "project/autosave.hpp"
#include "project/preset_store.hpp"
#include "project/recent_projects.hpp"
#include "project/script_library.hpp"
#include "project/settings_store.hpp"
#include "util/stale_temporaries.hpp"

namespace glowmere::project {

std::size_t sweep_store_temporaries(const std::filesystem::path& dir) {
    // A new store that is written atomically needs its file name here, or its leftovers stay in
    // the directory.
    static constexpr std::string_view kStores[] = {kAutosaveFileName,      kRecentProjectsFileName, kPresetsFileName,
                                                   kScriptLibraryFileName, kControlConfigFileName,  kMcpConfigFileName};
    std::size_t removed = 0;
    for (std::string_view name : kStores) removed += util::sweep_stale_temporaries(dir / std::string(name));
    return removed;
}

}  // namespace glowmere::project
