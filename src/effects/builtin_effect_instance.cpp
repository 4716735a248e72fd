#include "effects/builtin_effect_instance.hpp"

#include <utility>

#include "effects/range_rendering.hpp"

namespace glowmere::effects {

BuiltinEffectInstance::BuiltinEffectInstance(EffectDefinition definition, EffectPtr effect)
    : definition_(std::move(definition)), effect_(std::move(effect)) {
    // Whatever list the stored definition carried (stale or empty) gives way
    // to the effect's own.
    definition_.parameter = effect_->parameters();
}

void BuiltinEffectInstance::render(const effects::RenderContext& ctx, const ParameterMap& params,
                                   std::span<LinRgba> out) {
    render_effect(*effect_, ctx, params, out, platform::WorkerPool::shared());
}

}  // namespace glowmere::effects
