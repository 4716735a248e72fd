/*
 * Creates an effect registry, fills it with the built-in effects and returns it ready for use.
 */
#include "engine/timeline_registry.hpp"

#include "effects/builtin/register_builtin_effects.hpp"

namespace glowmere::engine {

OpaqueBox<TimelineEffectRegistry> new_timeline_registry() {
    auto registry = make_opaque_box<TimelineEffectRegistry>();
    effects::register_builtin_effects(registry->effects);
    return registry;
}

}  // namespace glowmere::engine
