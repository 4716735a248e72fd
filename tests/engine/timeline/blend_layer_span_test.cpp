/*
 * Compares blend_layer_span with a plain per-pixel reference over 847 pixel pairs, seven modes and
 * five weights. Results are compared as bit patterns, because == would take -0.0 for 0.0 and would
 * never match a NaN with itself. The reference therefore fixes the order of the float operations
 * too, not just the formula.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/timeline/timeline_evaluation.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

// The blend rule written out plainly, one channel at a time.
float candidate_channel(BlendMode mode, float b, float l) {
    switch (mode) {
        case BlendMode::Normal: return l;
        case BlendMode::Additive: return b + l;
        case BlendMode::Multiply: return b * l;
        case BlendMode::Screen: return 1.0f - (1.0f - b) * (1.0f - l);
        // Base 0.25 with layer 0.5 gives 2 * 0.25 * 0.5 = 0.25. A base of exactly 0.5 takes the
        // second form.
        case BlendMode::Overlay: return b < 0.5f ? 2.0f * b * l : 1.0f - 2.0f * (1.0f - b) * (1.0f - l);
        // A NaN layer fails the comparison and leaves the base. So does a tie, which makes the
        // base decide the sign of a zero.
        case BlendMode::Maximum: return std::isnan(b) ? l : (l > b ? l : b);
        case BlendMode::Minimum: return std::isnan(b) ? l : (l < b ? l : b);
    }
    return l;
}

LinRgba plain_blend(const LinRgba& base, const LinRgba& layer, BlendMode mode, float weight) {
    // Clamps to 0..1, so 2.0 acts as 1; a NaN weight fails the first test and becomes 0.
    const float k = weight > 0.0f ? (weight < 1.0f ? weight : 1.0f) : 0.0f;
    LinRgba c = layer;
    if (mode != BlendMode::Normal) {
        c.r = candidate_channel(mode, base.r, layer.r);
        c.g = candidate_channel(mode, base.g, layer.g);
        c.b = candidate_channel(mode, base.b, layer.b);
        c.a = 1.0f;
        c.w = candidate_channel(mode, base.w, layer.w);
        const float white = base.w + layer.w;
        // Weighted by white: ct 0.2 at white 1 and 0.8 at white 3 give 2.6 / 4 = 0.65. Zero,
        // negative or NaN white takes the plain mean, which avoids a division by zero.
        c.ct = white > 0.0f ? (base.ct * base.w + layer.ct * layer.w) / white : (base.ct + layer.ct) / 2.0f;
    }
    // Even at weight 0 a NaN candidate gives NaN, since 0 * NaN is NaN; skipping the layer there
    // would not match.
    auto toward = [k](float from, float to) { return from + k * (to - from); };
    return {toward(base.r, c.r), toward(base.g, c.g), toward(base.b, c.b),
            toward(base.a, c.a), toward(base.w, c.w), toward(base.ct, c.ct)};
}

std::vector<std::uint32_t> bits(const std::vector<LinRgba>& pixels) {
    std::vector<std::uint32_t> out;
    for (const auto& p : pixels)
        for (float v : {p.r, p.g, p.b, p.a, p.w, p.ct}) out.push_back(std::bit_cast<std::uint32_t>(v));
    return out;
}

constexpr BlendMode kModes[] = {BlendMode::Normal,  BlendMode::Additive, BlendMode::Multiply, BlendMode::Screen,
                                BlendMode::Overlay, BlendMode::Maximum,  BlendMode::Minimum};

// Values around every branch of the rule: the overlay's 0.5 edge, zero and
// negative white, out-of-range and not-a-number channels, signed zeros.
std::vector<float> awkward_values() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {0.0f, -0.0f, 0.5f, 0.49999997f, 1.0f, 0.3f, -0.25f, 1.75f, nan, 0.1f, 0.7f};
}

// Every pairing of awkward values, each channel shifted so the channels differ.
void make_layers(std::size_t count, std::vector<LinRgba>& base, std::vector<LinRgba>& layer) {
    const auto v = awkward_values();
    for (std::size_t i = 0; i < count; ++i) {
        auto at = [&](std::size_t j) { return v[j % v.size()]; };
        // Red pairs i with i / 11, so the first 121 pixels already cover all 11 x 11 combinations.
        base.push_back({at(i), at(i + 1), at(i + 2), at(i + 3), at(i / 3), at(i + 5)});
        layer.push_back({at(i / 11), at(i + 7), at(i / 5), at(i + 4), at(i / 7 + 1), at(i + 9)});
    }
}

}  // namespace

TEST(BlendLayerSpan, EveryModeMatchesThePlainRuleBitForBit) {
    std::vector<LinRgba> base;
    std::vector<LinRgba> layer;
    make_layers(11 * 11 * 7, base, layer);
    for (const BlendMode mode : kModes) {
        for (const float weight : {1.0f, 0.3f, 0.5f, 0.0f, 2.0f}) {
            std::vector<LinRgba> expected;
            for (std::size_t i = 0; i < base.size(); ++i)
                expected.push_back(plain_blend(base[i], layer[i], mode, weight));
            // The blend works in place, so each round starts from a fresh copy of the base.
            std::vector<LinRgba> blended = base;
            blend_layer_span(blended, layer, mode, weight);
            EXPECT_EQ(bits(blended), bits(expected)) << blend_mode_name(mode) << " at " << weight;
        }
    }
}
