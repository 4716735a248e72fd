#pragma once

// How a Lua script that arrives through a front-end command becomes an effect
// definition. The labels (name, author, description, tags) are stored with
// the definition, so each command keeps its own; the rest is
// effects::scripted_effect_definition.

#include <optional>
#include <string>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/parameter_definition.hpp"

namespace glowmere::commands {

// A script run in a live slot by the front end: "Custom Lua Script" when
// unnamed, author "User", tag "lua".
effects::EffectDefinition live_script_definition(std::optional<std::string> name, std::string source_code,
                                                 std::vector<effects::ParameterDefinition> parameters);

// A script saved as an effect file: its name and description, author "User",
// tag "skript". The script is neither compiled nor run.
effects::EffectDefinition effect_file_script_definition(std::string name, std::string description,
                                                        std::string source_code,
                                                        std::vector<effects::ParameterDefinition> parameters);

}  // namespace glowmere::commands
