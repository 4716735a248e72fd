#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "effects/effect_definition.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "effects/render_context.hpp"

namespace glowmere::effects {

// A running effect owned by one live slot or one timeline segment.
class EffectInstance {
public:
    virtual ~EffectInstance() = default;

    // The definition the instance was made from (for a built-in effect with
    // the effect's own parameter list).
    virtual const EffectDefinition& definition() const = 0;

    // Writes one pixel per LED for indices below both ctx.led_count and
    // out.size(). Parameters missing from `params` take the effect's defaults.
    // Never throws towards the caller.
    virtual void render(const effects::RenderContext& ctx, const ParameterMap& params,
                        std::span<LinRgba> out) = 0;

    // The last script error since the previous take, if any (always none for
    // built-in effects).
    virtual std::optional<std::string> take_error() = 0;
};

using EffectInstancePtr = std::unique_ptr<EffectInstance>;

}  // namespace glowmere::effects
