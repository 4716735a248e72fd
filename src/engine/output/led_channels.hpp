#pragma once

// The channel bytes of one LED per LED type, inline: the mappers' `map` and
// the per-slice mapping loops share them, so both give the same bytes while
// the loops pay no call per LED.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/lin_rgba.hpp"
#include "util/unit_interval.hpp"

namespace glowmere::engine::channels {

// The gamma table at half steps: entry j is the gamma byte of
// floor((j + 1) / 2), j in 0..510 (511 repeats 510). With y = 2 × 255 × c,
// rounding 255 × c halves up is floor((floor(y) + 1) / 2), so one truncation
// of y indexes it: no separate rounding step per channel.
using GammaSteps = std::array<std::uint8_t, 512>;

inline GammaSteps gamma_steps_of(const std::array<std::uint8_t, 256>& gamma) {
    GammaSteps steps{};
    for (std::size_t j = 0; j < steps.size(); ++j) steps[j] = gamma[std::min<std::size_t>((j + 1) / 2, 255)];
    return steps;
}

// The steps of the gamma 2.2 table (gamma_table()), built once, thread-safe.
const GammaSteps& gamma_steps();

// Clamp to 0..1 (NaN gives 0), scale to 0..255 with halves away from zero,
// look up the gamma table. The product c × 510 in float is exactly twice the
// float product c × 255 (a power of two changes no rounding), so the index is
// that of the rule's product.
inline std::uint8_t quantize(const GammaSteps& table, float v) {
    float c = v > 0.0f ? v : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return table[static_cast<unsigned>(c * 510.0f)];
}

// Linear 0..1 to 0..255 with halves away from zero; NaN gives 0.
inline std::uint8_t linear_byte(float v) {
    float c = v > 0.0f ? v : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<std::uint8_t>(static_cast<unsigned>(static_cast<double>(c * 255.0f) + 0.5));
}

// A colour temperature within 0.01 of 0.5 means "none of its own"; NaN too.
inline bool has_own_temperature(float ct) { return std::fabs(ct - 0.5f) > 0.01f; }

#if defined(__SSE2__)
// `quantize` of four channels at once, the same steps lane by lane: MAXPS
// gives its second operand for a NaN, so NaN becomes 0.
inline void quantize4(const GammaSteps& t, __m128 v, std::uint8_t* out, int count) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i index = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(510.0f)));
    out[0] = t[static_cast<unsigned>(_mm_cvtsi128_si32(index))];
    out[1] = t[static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1))))];
    out[2] = t[static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(2, 2, 2, 2))))];
    if (count == 4)
        out[3] = t[static_cast<unsigned>(_mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(3, 3, 3, 3))))];
}

// (r, g, b, a) and (g, b, a, w) straight from the pixel's first six floats.
inline __m128 rgba_lanes(const effects::LinRgba& c) { return _mm_loadu_ps(&c.r); }
inline __m128 gbaw_lanes(const effects::LinRgba& c) { return _mm_loadu_ps(&c.g); }
#endif

inline void rgb(const GammaSteps& t, const effects::LinRgba& c, std::uint8_t* out) {
#if defined(__SSE2__)
    const __m128 p = rgba_lanes(c);
    quantize4(t, _mm_mul_ps(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3))), out, 3);
#else
    out[0] = quantize(t, c.r * c.a);
    out[1] = quantize(t, c.g * c.a);
    out[2] = quantize(t, c.b * c.a);
#endif
}

inline void rgbw(const GammaSteps& t, const effects::LinRgba& c, std::uint8_t* out) {
#if defined(__SSE2__)
    const __m128 p = rgba_lanes(c);
    const __m128 rgbw = _mm_shuffle_ps(p, gbaw_lanes(c), _MM_SHUFFLE(3, 1, 1, 0));  // r, g, b, w
    quantize4(t, _mm_mul_ps(rgbw, _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3))), out, 4);
#else
    out[0] = quantize(t, c.r * c.a);
    out[1] = quantize(t, c.g * c.a);
    out[2] = quantize(t, c.b * c.a);
    out[3] = quantize(t, c.w * c.a);
#endif
}

// The fixture's own share of cold white, from its kelvin (2700 K → 0, 6500 K → 1).
inline float kelvin_cold_share(std::uint16_t kelvin) { return (static_cast<float>(kelvin) - 2700.0f) / 3800.0f; }

// RGB plus warm and cold white; the white is shared by the colour's own
// temperature, or by `fixture_cold` (the fixture's kelvin) when it has none.
inline void rgb_warm_cold(const GammaSteps& t, const effects::LinRgba& c, float fixture_cold, std::uint8_t* out) {
    const float cold = util::unit_level(has_own_temperature(c.ct) ? c.ct : fixture_cold);
    const float white = c.w * c.a;
#if defined(__SSE2__)
    // The same four products as below, in one multiply.
    quantize4(t, _mm_mul_ps(_mm_setr_ps(c.r, c.g, c.b, 1.0f - cold), _mm_setr_ps(c.a, c.a, c.a, white)), out, 4);
#else
    out[0] = quantize(t, c.r * c.a);
    out[1] = quantize(t, c.g * c.a);
    out[2] = quantize(t, c.b * c.a);
    out[3] = quantize(t, (1.0f - cold) * white);
#endif
    out[4] = quantize(t, cold * white);
}

// Brightness (gamma) and a linear colour-temperature channel.
inline void brightness_cct(const GammaSteps& t, const effects::LinRgba& c, std::uint8_t* out) {
    const float red = c.r * c.a;
    const float blue = c.b * c.a;
    const float brightness = c.w > 0.0f ? c.a * c.w : 0.2126f * red + 0.7152f * (c.a * c.g) + 0.0722f * blue;
    float temperature = 0.5f;
    if (has_own_temperature(c.ct)) {
        temperature = util::unit_level(c.ct);
    } else if (red + blue > 0.0f) {
        temperature = util::unit_level(blue / (red + blue));  // reddish is warm, bluish cold
    }
    out[0] = quantize(t, brightness);
    out[1] = linear_byte(temperature);
}

}  // namespace glowmere::engine::channels
