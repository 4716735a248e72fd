/*
 * Declares four effects that colour LEDs by their place on a plane. Each pairs a static parameter
 * list with a const render_range that evaluates a formula of position and time for the LEDs in the
 * given range. The parameter keys listed by make_parameters are the ones render_range looks up, so
 * a key has to be changed in both.
 */
#pragma once

// Matrix pattern effects over the LEDs' 2-D positions. On a strip they use
// the 1-D position as x and 0.5 as y.

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

// The pattern is chosen by a numeric mode, and all four patterns share one speed parameter; the
// quadrants ignore it and stay still.
class MatrixTestEffect final : public BuiltinEffect<MatrixTestEffect> {
public:
    static constexpr std::string_view kId = "matrix_test";
    static constexpr std::string_view kName = "Matrix Test Pattern";
    static constexpr std::string_view kDescription = "Diagnostic pattern for LED matrices (quadrants, circles, grid)";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Has no mode: scale, complexity and speed shape a single formula of six waves.
class Plasma2dEffect final : public BuiltinEffect<Plasma2dEffect> {
public:
    static constexpr std::string_view kId = "plasma2d";
    static constexpr std::string_view kName = "Plasma 2D";
    static constexpr std::string_view kDescription = "Psychedelic 2D plasma with overlaid waves";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// The modes differ just in how they measure distance; the step from distance to hue is shared.
class Rainbow2dEffect final : public BuiltinEffect<Rainbow2dEffect> {
public:
    static constexpr std::string_view kId = "regenbogen2d";
    static constexpr std::string_view kName = "Rainbow 2D";
    static constexpr std::string_view kDescription = "2D rainbow with various directions";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Blends between two chosen colours instead of running through hues.
class Wave2dEffect final : public BuiltinEffect<Wave2dEffect> {
public:
    static constexpr std::string_view kId = "welle2d";
    static constexpr std::string_view kName = "Wave 2D";
    static constexpr std::string_view kDescription = "Two-dimensional wave patterns with two colors";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
