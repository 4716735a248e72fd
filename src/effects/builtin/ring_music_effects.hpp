/*
 * Declares the matrix ring waves and the audio-reactive strip effect, both built on the
 * BuiltinEffect base with their own type as its argument. Their static members supply id, texts
 * and parameters; render_range draws the requested LEDs.
 */
#pragma once

// Ring waves from wandering source points, and the audio-reactive light
// to music.

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

// Needs two-dimensional LED positions, as brightness comes from the distance to each source.
class RingWaves2dEffect final : public BuiltinEffect<RingWaves2dEffect> {
public:
    static constexpr std::string_view kId = "ringwellen2d";
    static constexpr std::string_view kName = "Ring Waves 2D";
    static constexpr std::string_view kDescription =
        "Overlapping ring waves from moving source points for LED matrices";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Works by LED index rather than by position. It reads audio levels and the beat from the render
// context and draws black when there is no audio.
class LightToMusicEffect final : public BuiltinEffect<LightToMusicEffect> {
public:
    static constexpr std::string_view kId = "licht_zur_musik";
    static constexpr std::string_view kName = "Light to Music";
    static constexpr std::string_view kDescription = "Audio-reactive effect: bass, mids and highs as color bands";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
