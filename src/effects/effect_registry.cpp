/*
 * Inserts and looks up effect factories by exact id in a caller-owned map.
 */
#include "effects/effect_registry.hpp"

#include <utility>

namespace glowmere::effects {

std::optional<EffectFactory> effect_registry_insert(EffectRegistry& registry, std::string id, EffectFactory factory) {
    auto it = registry.find(std::string_view(id));
    if (it != registry.end()) {
        // Swapped in place: the map node stays, so a pointer handed out earlier by
        // effect_registry_find now reaches the new factory.
        EffectFactory previous = std::exchange(it->second, std::move(factory));
        return previous;
    }
    registry.emplace(std::move(id), std::move(factory));
    return std::nullopt;
}

const EffectFactory* effect_registry_find(const EffectRegistry& registry, std::string_view id) {
    auto it = registry.find(id);
    return it == registry.end() ? nullptr : &it->second;
}

}  // namespace glowmere::effects
