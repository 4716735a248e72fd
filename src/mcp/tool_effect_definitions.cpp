#include "mcp/tool_effect_definitions.hpp"

#include "operations/builtin_effect_definition.hpp"
#include "operations/script_effect_definition.hpp"

namespace glowmere::mcp {

effects::EffectDefinition mcp_builtin_effect_definition(std::string_view effect_id) {
    auto definition = operations::builtin_effect_definition(effect_id);
    definition.metadata.description = "Built-in effect: " + std::string(effect_id);
    return definition;
}

effects::EffectDefinition mcp_script_effect_definition(std::string name, std::string source_code,
                                                       std::vector<effects::ParameterDefinition> parameters) {
    return operations::mcp_script_definition(std::move(name), std::move(source_code), std::move(parameters));
}

}  // namespace glowmere::mcp
