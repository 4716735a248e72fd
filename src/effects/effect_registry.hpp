#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "effects/effect.hpp"
#include "effects/parameter_value.hpp"

namespace glowmere::effects {

// Makes a new instance of one built-in effect.
using EffectFactory = std::function<EffectPtr()>;

// Built-in effect id (exact, case-sensitive) -> factory.
using EffectRegistry = std::unordered_map<std::string, EffectFactory, StringHash, std::equal_to<>>;

// Stores `factory` under `id`; returns the factory it replaced, if any.
std::optional<EffectFactory> effect_registry_insert(EffectRegistry& registry, std::string id, EffectFactory factory);

// The factory registered under exactly `id`, or nullptr.
const EffectFactory* effect_registry_find(const EffectRegistry& registry, std::string_view id);

// A new registry holding the 22 built-in effects. Script effects need no
// entry: instantiate_effect makes them from their definition.
EffectRegistry new_builtin_effect_registry();

}  // namespace glowmere::effects
