#pragma once

#include <span>
#include <string_view>

#include "effects/effect.hpp"
#include "effects/effect_registry.hpp"

namespace glowmere::effects {

// One built-in effect: its id and a plain function that makes an instance.
struct BuiltinEffectEntry {
    std::string_view id;
    EffectPtr (*make)();
};

// The 22 built-in effects in registration order.
std::span<const BuiltinEffectEntry> builtin_effects();

// Inserts the factories of the 22 built-in effects into `registry`, in
// registration order. Called once on every new registry.
void register_builtin_effects(EffectRegistry& registry);

}  // namespace glowmere::effects
