/*
 * Makes effect definitions by taking one from the operations or effects code and putting the MCP
 * tools' own labels on its metadata; the caller receives it by value.
 */
#include "mcp/tool_effect_definitions.hpp"

#include "effects/scripted_effect_definition.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "util/rfc3339.hpp"

namespace glowmere::mcp {

effects::EffectDefinition mcp_builtin_effect_definition(std::string_view effect_id) {
    auto definition = operations::builtin_effect_definition(effect_id);
    // Replaces the description alone: "feuer" gives "Built-in effect: feuer", and an unknown id is
    // not refused here.
    definition.metadata.description = "Built-in effect: " + std::string(effect_id);
    return definition;
}

effects::EffectDefinition mcp_script_effect_definition(std::string name, std::string source_code,
                                                       std::vector<effects::ParameterDefinition> parameters) {
    auto definition =
        effects::scripted_effect_definition({std::move(name), "MCP", "Lua script effect via MCP", {"lua", "mcp"}},
                                            std::move(source_code), std::move(parameters));
    definition.metadata.updated_at = util::rfc3339_utc_now();  // read from the clock on its own
    return definition;
}

}  // namespace glowmere::mcp
