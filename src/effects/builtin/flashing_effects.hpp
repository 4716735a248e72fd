/*
 * Declares three strip effects that share one shape: static strings name the effect,
 * make_parameters lists its settings, and render_range writes the colours for a range of LEDs.
 * render_range is const and the classes here declare no data members, so nothing declared here
 * carries over from one frame to the next.
 */
#pragma once

// Flashing strip effects: LEDs switch between a colour and dark on a clock
// (phase = frequency x time; its fraction is the place in the period).

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

// Each class passes itself to BuiltinEffect as a template argument, which lets the base reach the
// static members below at compile time.
class FlashEffect final : public BuiltinEffect<FlashEffect> {
public:
    // The id is a different word from the display name, so neither can be derived from the other.
    static constexpr std::string_view kId = "blitz";
    static constexpr std::string_view kName = "Flash";
    static constexpr std::string_view kDescription = "Strobe effect with adjustable frequency";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class StrobeEffect final : public BuiltinEffect<StrobeEffect> {
public:
    static constexpr std::string_view kId = "stroboskop";
    static constexpr std::string_view kName = "Strobe";
    static constexpr std::string_view kDescription = "Advanced strobe effect with various patterns";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

class PoliceEffect final : public BuiltinEffect<PoliceEffect> {
public:
    static constexpr std::string_view kId = "polizei";
    static constexpr std::string_view kName = "Police";
    static constexpr std::string_view kDescription = "Alternating blinking halves like police lights";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
