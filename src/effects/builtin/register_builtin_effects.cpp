#include "effects/builtin/register_builtin_effects.hpp"

#include <memory>
#include <string>

#include "effects/builtin/flashing_effects.hpp"
#include "effects/builtin/matrix_effects.hpp"
#include "effects/builtin/moving_effects.hpp"
#include "effects/builtin/particle_effects.hpp"
#include "effects/builtin/ring_music_effects.hpp"
#include "effects/builtin/steady_effects.hpp"

namespace glowmere::effects {

namespace {

template <class E>
void add(EffectRegistry& registry) {
    // The factory captures nothing; a replaced earlier factory is dropped.
    effect_registry_insert(registry, std::string(E::kId), [] { return EffectPtr(new E()); });
}

}  // namespace

void register_builtin_effects(EffectRegistry& registry) {
    using namespace builtin;
    add<SolidColorEffect>(registry);
    add<RainbowEffect>(registry);
    add<BreathingEffect>(registry);
    add<FlashEffect>(registry);
    add<ColorChaseEffect>(registry);
    add<FireEffect>(registry);
    add<ColorGradientEffect>(registry);
    add<SparksEffect>(registry);
    add<ScannerEffect>(registry);
    add<PlasmaEffect>(registry);
    add<WaveEffect>(registry);
    add<CometEffect>(registry);
    add<PoliceEffect>(registry);
    add<DropsEffect>(registry);
    add<StrobeEffect>(registry);
    add<ColorFadeEffect>(registry);
    add<MatrixTestEffect>(registry);
    add<Plasma2dEffect>(registry);
    add<Rainbow2dEffect>(registry);
    add<Wave2dEffect>(registry);
    add<LightToMusicEffect>(registry);
    add<RingWaves2dEffect>(registry);
}

}  // namespace glowmere::effects
