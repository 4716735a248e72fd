/*
 * Decides how a definition becomes a running instance: a built-in computation gets its effect from
 * a registry factory, and anything else goes to the Lua path.
 */
#include "effects/instantiate_effect.hpp"

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "effects/builtin_effect_instance.hpp"
#include "effects/lua_effect_factory.hpp"

namespace glowmere::effects {

util::Result<EffectInstancePtr> instantiate_effect(const EffectRegistry& registry, EffectDefinition definition) {
    if (auto* builtin = std::get_if<BuiltInComputation>(&definition.computation)) {
        const EffectFactory* factory = effect_registry_find(registry, builtin->effect_id);
        // A missing id and an empty std::function are refused alike, since calling an empty one
        // would throw.
        if (factory == nullptr || !*factory) {
            return util::Err("Unbekannter Built-in-Effekt: '" + builtin->effect_id + "'");
        }
        EffectPtr effect = (*factory)();
        if (!effect) {
            return util::Err("Unbekannter Built-in-Effekt: '" + builtin->effect_id + "'");
        }
        // `builtin` points into `definition`, so it must not be read after this move.
        return EffectInstancePtr(std::make_unique<BuiltinEffectInstance>(std::move(definition), std::move(effect)));
    }
    return instantiate_lua_effect(std::move(definition));
}

}  // namespace glowmere::effects
