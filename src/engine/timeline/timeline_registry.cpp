/*
 * Makes a boxed registry, fills it with the built-in effects and passes its ownership to the
 * caller.
 */
#include "engine/timeline/timeline_registry.hpp"

#include "effects/effect_registry.hpp"

namespace glowmere::engine {

OpaqueBox<TimelineEffectRegistry> new_timeline_registry() {
    auto registry = make_opaque_box<TimelineEffectRegistry>();
    registry->effects = effects::new_builtin_effect_registry();
    return registry;
}

}  // namespace glowmere::engine
