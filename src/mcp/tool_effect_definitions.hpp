#pragma once

// The effect definitions the MCP tools make: the one behind a built-in
// effect started or placed by id (start_effect, add_segment), and the one
// around a Lua script (run_lua_script). Their labels are the MCP tools' own.

#include <string>
#include <string_view>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/parameter_definition.hpp"

namespace glowmere::mcp {

// Fixed metadata, "Built-in effect: <id>" as description; any id gives one.
effects::EffectDefinition mcp_builtin_effect_definition(std::string_view effect_id);

inline constexpr std::string_view kDefaultScriptName = "MCP Lua Script";

// A fresh id, the clock's time for both stamps, tags "lua" and "mcp".
effects::EffectDefinition mcp_script_effect_definition(std::string name, std::string source_code,
                                                       std::vector<effects::ParameterDefinition> parameters);

}  // namespace glowmere::mcp
