#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "effects/effect.hpp"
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
    virtual void render(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out) = 0;

    // The last script error since the previous take, if any (always none for
    // built-in effects).
    virtual std::optional<std::string> take_error() = 0;

    // True when every render writes each of the first written_leds() LEDs, so
    // the caller need not clear them first (a script may fail half way).
    virtual bool writes_every_led() const { return false; }

    // True when the LEDs may be rendered in ranges (see Effect::independent_leds):
    // a caller that renders several layers range by range then calls render_range.
    virtual bool independent_leds() const { return false; }

    // Writes only the LEDs of `range` on the calling thread (no worker pool).
    // Only called when independent_leds().
    virtual void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                              LedRange range) {
        (void)range;
        render(ctx, params, out);
    }
};

// The LEDs a render that writes every LED is sure to write into an output of
// `out_size` entries: below the LED count and the output length, and within
// the positions the effects walk (the grid when there is one, else the strip).
inline std::size_t written_leds(const RenderContext& ctx, std::size_t out_size) {
    std::size_t n = ctx.led_count < out_size ? ctx.led_count : out_size;
    const std::size_t line = ctx.positions_1d ? ctx.positions_1d->size() : 0;
    if (line < n) n = line;
    if (ctx.positions && !ctx.positions->empty() && ctx.positions->size() < n) n = ctx.positions->size();
    return n;
}

using EffectInstancePtr = std::unique_ptr<EffectInstance>;

}  // namespace glowmere::effects
