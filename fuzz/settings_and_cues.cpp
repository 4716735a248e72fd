// seeds: project fuzz/stores
// Any text given as control settings, an MCP settings change or a cue list:
// each reader either refuses it with a message or accepts it, and an accepted
// control record survives being written and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project/cue.hpp"
#include "project/settings_json.hpp"
#include "project/settings_update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glowmere::project;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto control = deserialize_control_config(text); control.ok()) {
        const auto merged = merge_control_settings(*control, "ab:cd");
        auto again = deserialize_control_config(serialize_control_config(merged));
        if (!again.ok() || !(*again == merged)) std::abort();
    } else if (control.error().empty()) {
        std::abort();
    }

    if (auto update = deserialize_mcp_update(text); update.ok()) {
        update->password.reset();  // no salt drawing per input
        auto next = apply_mcp_update(McpConfig{}, *update);
        if (next.ok() != !(update->port && *update->port < kMcpMinPort)) std::abort();
    } else if (update.error().empty()) {
        std::abort();
    }

    if (auto cues = deserialize_cue_list(text); !cues.ok() && cues.error().empty()) std::abort();
    return 0;
}
