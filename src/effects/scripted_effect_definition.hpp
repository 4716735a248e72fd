#pragma once

// The effect definition made around a Lua script: a fresh id, both time
// stamps now, an animated 1D effect. The front door that makes it chooses the
// name, author, description and tags.

#include <string>
#include <vector>

#include "effects/effect_definition.hpp"

namespace glowmere::effects {

struct ScriptLabels {
    std::string name;
    std::string author;  // `metadata.author.name`
    std::string description;
    std::vector<std::string> tags;
};

EffectDefinition scripted_effect_definition(ScriptLabels labels, std::string source_code,
                                            std::vector<ParameterDefinition> parameters);

}  // namespace glowmere::effects
