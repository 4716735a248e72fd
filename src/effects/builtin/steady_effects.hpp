/*
 * Declares the five effects as types without data members, so a frame's pixels come from the
 * context and parameters passed to render_range(). Each class hands its own type to BuiltinEffect,
 * which lets that base template reach the static id, texts and make_parameters() of the concrete
 * effect. The parameter list describes what render_range() later looks up in `params`, so the two
 * have to stay in step.
 */
#pragma once

// Steady and colour-cycling strip effects: one colour, a three-colour fade,
// breathing, a two-colour gradient and a moving rainbow.

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

class SolidColorEffect final : public BuiltinEffect<SolidColorEffect> {
public:
    // Stored definitions and builtin_effect_catalogue() name the effect by this string, so
    // changing it cuts both links; kName can change freely.
    static constexpr std::string_view kId = "volltonfarbe";
    static constexpr std::string_view kName = "Solid Color";
    static constexpr std::string_view kDescription = "Uniform color for all LEDs";
    static std::vector<ParameterDefinition> make_parameters();
    // With 60 LEDs in the context, 100 pixels in `out` and the range [50, 80), indices 50 to 59
    // are written.
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class ColorFadeEffect final : public BuiltinEffect<ColorFadeEffect> {
public:
    static constexpr std::string_view kId = "farbwechsel";
    static constexpr std::string_view kName = "Color Fade";
    static constexpr std::string_view kDescription = "Smooth fade between colors \u2013 all LEDs the same";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class BreathingEffect final : public BuiltinEffect<BreathingEffect> {
public:
    static constexpr std::string_view kId = "atmen";
    static constexpr std::string_view kName = "Breathing";
    static constexpr std::string_view kDescription = "Gentle brightness pulsing";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class ColorGradientEffect final : public BuiltinEffect<ColorGradientEffect> {
public:
    static constexpr std::string_view kId = "farbverlauf";
    // The catalogue shows "Color Gradient" for the same id; the two display texts are kept
    // separately.
    static constexpr std::string_view kName = "Gradient";
    static constexpr std::string_view kDescription = "Linear color gradient between two colors";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class RainbowEffect final : public BuiltinEffect<RainbowEffect> {
public:
    static constexpr std::string_view kId = "regenbogen";
    static constexpr std::string_view kName = "Rainbow";
    static constexpr std::string_view kDescription = "Colorful rainbow gradient that moves across the LEDs";
    static std::vector<ParameterDefinition> make_parameters();
    // A range can start at any index, so the hue has to follow from the LED's own index or
    // position, not from its offset within the range; otherwise the rainbow would jump at range
    // borders.
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
