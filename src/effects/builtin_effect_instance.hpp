#pragma once

#include "effects/effect.hpp"
#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"

namespace glowmere::effects {

// A built-in effect wrapped as a running instance. The definition's parameter
// list is replaced by the effect's own on construction.
class BuiltinEffectInstance final : public EffectInstance {
public:
    BuiltinEffectInstance(EffectDefinition definition, EffectPtr effect);

    const EffectDefinition& definition() const override { return definition_; }
    void render(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out) override;
    // Built-in effects never leave an error.
    std::optional<std::string> take_error() override { return std::nullopt; }
    // Built-in effects write every LED below the count and the positions.
    bool writes_every_led() const override { return true; }
    bool independent_leds() const override { return effect_->independent_leds(); }
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) override {
        effect_->render_range(ctx, params, out, range);
    }

private:
    EffectDefinition definition_;
    EffectPtr effect_;
};

}  // namespace glowmere::effects
