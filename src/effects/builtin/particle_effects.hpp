/*
 * Declares the sparks, drops and fire effects, each handing its own type to the BuiltinEffect
 * base. The static members describe an effect without an instance, while render_range does the
 * drawing and is const, taking what changes from frame to frame as arguments.
 */
#pragma once

// Particle and noise strip effects. Their randomness is hash noise of time
// and position, never a random generator: any frame renders the same again,
// out of order or offline.

#include <span>
#include <string_view>
#include <vector>

#include "effects/builtin/builtin_effect.hpp"

namespace glowmere::effects::builtin {

// Cross-fades each LED between the spark decisions of two successive time steps.
class SparksEffect final : public BuiltinEffect<SparksEffect> {
public:
    // Registration reads this as the effect's registry key, so it must differ from the ids of the
    // other effects.
    static constexpr std::string_view kId = "funken";
    static constexpr std::string_view kName = "Sparks";
    static constexpr std::string_view kDescription = "Random sparks that flash and fade";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Draws soft spots of light from a fixed set of slots, adding them where they overlap.
class DropsEffect final : public BuiltinEffect<DropsEffect> {
public:
    static constexpr std::string_view kId = "tropfen";
    static constexpr std::string_view kName = "Drops";
    static constexpr std::string_view kDescription = "Falling raindrops that flash and fade";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

// Maps one noise value per LED to red, green and blue through rising thresholds.
class FireEffect final : public BuiltinEffect<FireEffect> {
public:
    static constexpr std::string_view kId = "feuer";
    static constexpr std::string_view kName = "Fire";
    static constexpr std::string_view kDescription = "Realistic fire effect with random flickering";
    static std::vector<ParameterDefinition> make_parameters();
    void render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                      LedRange range) const override;
};

}  // namespace glowmere::effects::builtin
