#pragma once

#include <string_view>

#include "effects/effect_definition.hpp"

namespace glowmere::operations {

// The definition from which a built-in effect is started by its id: fixed
// metadata, no parameters of its own (the instance brings the effect's), an
// animated 1-D capability. Neither looks the id up nor checks it.
effects::EffectDefinition builtin_effect_definition(std::string_view effect_id);

}  // namespace glowmere::operations
