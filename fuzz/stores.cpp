// seeds: project fuzz/stores
// The stores of the data directory and what commands hand them: control.json,
// mcp.json (and an MCP settings update), presets with the older form's
// conversion, the script library, cues and slot snapshots.
#include "fuzz_support.hpp"
#include "project/cue.hpp"
#include "project/preset_store.hpp"
#include "project/script_library.hpp"
#include "project/settings_json.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [which, text] = fuzz::select(fuzz::as_text(data, size), 7);
    switch (which) {
        case 0:
            fuzz::check_round_trip(
                text, [](std::string_view t) { return project::deserialize_control_config(t); },
                [](const auto& config) { return project::serialize_control_config(config); });
            break;
        case 1: {
            auto presets = project::parse_presets_text(text);
            if (!presets) break;
            // What conversion gives is a current collection that reads back as such.
            const std::string written = project::serialize_preset_collection(presets->collection);
            auto again = project::parse_presets_text(written);
            fuzz::check(again.ok() && !again->converted);
            fuzz::check(project::serialize_preset_collection(again->collection) == written);
            break;
        }
        case 2: {
            auto config = project::deserialize_mcp_config(text);
            if (config) (void)project::serialize_mcp_config(*config);
            break;
        }
        case 3: (void)project::deserialize_mcp_update(text); break;
        case 4: (void)project::parse_script_library_text(text); break;
        case 5: (void)project::deserialize_cue_list(text); break;
        default: (void)project::deserialize_slot_snapshot_list(text); break;
    }
    return 0;
}
