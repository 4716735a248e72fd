/*
 * Declares five effects that move light along a strip. Each class offers its names and its
 * parameter list as static members, so they can be read without an instance, while drawing goes
 * through the overridden render_range. That method is const and takes the time from its context
 * argument, so one object can draw different ranges or moments in any order.
 */
#pragma once

// Moving strip patterns: a brightness wave, two-colour bands, a comet, a
// swinging dot and a 1-D plasma of hues.

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

// A lower brightness limit can be set, so the troughs need not go dark.
class WaveEffect final : public BuiltinEffect<WaveEffect> {
public:
    static constexpr std::string_view kId = "welle";
    static constexpr std::string_view kName = "Wave";
    static constexpr std::string_view kDescription = "Running sine wave across the LED strip";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Blends two colours along a cosine, so the segments have soft borders.
class ColorChaseEffect final : public BuiltinEffect<ColorChaseEffect> {
public:
    static constexpr std::string_view kId = "farbjagd";
    static constexpr std::string_view kName = "Color Chase";
    static constexpr std::string_view kDescription = "Running color segments across the LED strip";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// The head runs past the end of the strip by the length of the tail, so a longer tail also makes
// each pass longer.
class CometEffect final : public BuiltinEffect<CometEffect> {
public:
    static constexpr std::string_view kId = "komet";
    static constexpr std::string_view kName = "Comet";
    static constexpr std::string_view kDescription = "Flying comet with a fading tail";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Draws the brighter of two shapes, a narrow core and a wider glow at half strength, around a
// centre that swings on a sine.
class ScannerEffect final : public BuiltinEffect<ScannerEffect> {
public:
    static constexpr std::string_view kId = "scanner";
    static constexpr std::string_view kName = "Scanner";
    static constexpr std::string_view kDescription = "Glowing dot moves back and forth with a trailing track";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Takes its colours from a hue computed out of three waves, so it has no colour parameter, just
// saturation and brightness.
class PlasmaEffect final : public BuiltinEffect<PlasmaEffect> {
public:
    static constexpr std::string_view kId = "plasma";
    static constexpr std::string_view kName = "Plasma";
    static constexpr std::string_view kDescription = "Psychedelic plasma pattern with overlaid waves";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
