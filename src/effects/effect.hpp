#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "effects/parameter_definition.hpp"
#include "effects/parameter_value.hpp"
#include "effects/render_context.hpp"

namespace glowmere::effects {

// The LEDs one range render writes: indices in [first, end), further limited
// by the context's LED count and the output's length.
struct LedRange {
    std::size_t first = 0;
    std::size_t end = static_cast<std::size_t>(-1);
};

// The interface of a built-in effect. Implementations hold no data: two
// instances render the same pixels from the same context and parameters.
class Effect {
public:
    virtual ~Effect() = default;

    virtual std::string_view id() const = 0;           // equal to its registry key
    virtual std::string_view name() const = 0;         // display name
    virtual std::string_view description() const = 0;  // one sentence

    // A fresh list on every call; call it when an instance is made, not per frame.
    virtual std::vector<ParameterDefinition> parameters() const = 0;

    // Writes out[i] for every i below both ctx.led_count and out.size(), and
    // nothing else. Missing or mistyped parameters take the definition's default.
    virtual void render(const effects::RenderContext& ctx, const ParameterMap& params,
                        std::span<LinRgba> out) const = 0;

    // True when every LED's colour depends only on its own index and position
    // and on the frame (time, parameters, audio), never on another LED: its
    // LEDs may then be rendered in ranges, on several threads, with the same
    // result as one render.
    virtual bool independent_leds() const { return false; }

    // Writes only the LEDs of `range` and leaves the rest of `out` untouched.
    // Only called when independent_leds(); the default renders everything.
    virtual void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                              LedRange range) const {
        (void)range;
        render(ctx, params, out);
    }
};

using EffectPtr = std::unique_ptr<Effect>;

}  // namespace glowmere::effects
