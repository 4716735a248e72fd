/*
 * Lists the built-in effect classes in one constant table and copies it into a registry as id and
 * factory pairs. No effect is constructed during registration; that happens when a factory is
 * called.
 */
#include "effects/builtin/register_builtin_effects.hpp"

#include <string>

#include "effects/builtin/flashing_effects.hpp"
#include "effects/builtin/matrix_effects.hpp"
#include "effects/builtin/moving_effects.hpp"
#include "effects/builtin/particle_effects.hpp"
#include "effects/builtin/ring_music_effects.hpp"
#include "effects/builtin/steady_effects.hpp"

namespace glowmere::effects {

namespace {

// The lambda captures nothing, so it converts to the plain function pointer the entry holds, and
// the table can be constexpr. Each call makes a new instance.
template <class E>
constexpr BuiltinEffectEntry entry() {
    return {E::kId, [] { return EffectPtr(new E()); }};
}

using namespace builtin;

// The order here is the registration order. A new effect class needs an entry here to be
// registered.
constexpr BuiltinEffectEntry kBuiltinEffects[] = {
    entry<SolidColorEffect>(),   entry<RainbowEffect>(),     entry<BreathingEffect>(),     entry<FlashEffect>(),
    entry<ColorChaseEffect>(),   entry<FireEffect>(),        entry<ColorGradientEffect>(), entry<SparksEffect>(),
    entry<ScannerEffect>(),      entry<PlasmaEffect>(),      entry<WaveEffect>(),          entry<CometEffect>(),
    entry<PoliceEffect>(),       entry<DropsEffect>(),       entry<StrobeEffect>(),        entry<ColorFadeEffect>(),
    entry<MatrixTestEffect>(),   entry<Plasma2dEffect>(),    entry<Rainbow2dEffect>(),     entry<Wave2dEffect>(),
    entry<LightToMusicEffect>(), entry<RingWaves2dEffect>(),
};

}  // namespace

std::span<const BuiltinEffectEntry> builtin_effects() { return kBuiltinEffects; }

void register_builtin_effects(EffectRegistry& registry) {
    for (const BuiltinEffectEntry& e : kBuiltinEffects) {
        // The factory captures nothing but the plain function; a replaced
        // earlier factory is dropped.
        effect_registry_insert(registry, std::string(e.id), e.make);
    }
}

// Starts from a default-constructed registry, so it holds just the table's effects.
EffectRegistry new_builtin_effect_registry() {
    EffectRegistry registry;
    register_builtin_effects(registry);
    return registry;
}

}  // namespace glowmere::effects
