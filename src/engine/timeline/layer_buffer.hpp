#pragma once

// Readying the buffer an effect renders one layer into.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "effects/effect_instance.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/render_context.hpp"

namespace glowmere::engine {

// Sizes `layer` to `size` and blanks what `instance` will not write: all of
// it, unless the effect writes every LED (then only the LEDs past what it
// writes; the rest it overwrites anyway).
inline void prepare_layer(const effects::EffectInstance* instance, const effects::RenderContext& ctx,
                          std::vector<effects::LinRgba>& layer, std::size_t size) {
    if (!instance || !instance->writes_every_led()) {
        layer.assign(size, effects::kBlankPixel);
        return;
    }
    layer.resize(size, effects::kBlankPixel);
    const std::size_t written = effects::written_leds(ctx, layer.size());
    std::fill(layer.begin() + static_cast<std::ptrdiff_t>(written), layer.end(), effects::kBlankPixel);
}

}  // namespace glowmere::engine
