/*
 * Turns a segment list and a point in time into an ordered stack of layers, computes how strongly
 * each one shows, and mixes their pixels. The collected order is bottom to top, and blending has
 * to follow it, because each blend takes the result of the layers below as its base. The envelope
 * of a segment is meant as the weight of its blend and is clamped only there. Single pixels use
 * scalar formulas and runs use vector ones, so a change to a mode must be made in both to keep
 * their results equal. No state is kept between calls.
 */
#include "engine/timeline/timeline_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace glowmere::engine {
namespace {

// Stable insertion sort by track, highest first: no allocation, and the
// usual handful of layers is sorted fastest this way.
constexpr std::size_t kInsertionSortLimit = 20;

// A higher track number lies further down. The comparison is strict, so equal tracks are not
// reordered: tracks 3, 0, 3 become 3, 3, 0 with the two 3s in list order.
bool lies_below(const SequenceSegment* a, const SequenceSegment* b) { return a->track > b->track; }

// Darkens below a base of 0.5 and brightens above it; at 0.5 both formulas give the layer value,
// so there is no jump. A layer of 0.5 leaves the base unchanged: 0.25 gives 2 * 0.25 * 0.5 = 0.25.
float overlay(float base, float layer) {
    return base < 0.5f ? 2.0f * base * layer : 1.0f - 2.0f * (1.0f - base) * (1.0f - layer);
}

// Averages the colour temperatures by the amount of white each side adds. With white 1 at 3000 and
// white 3 at 5000 the result is (3000 + 15000) / 4 = 4500; without any white it is the plain mean,
// 4000.
[[gnu::always_inline]] inline float weighted_ct(const effects::LinRgba& base, const effects::LinRgba& layer) {
    // Both forms are computed so the choice is a select, not a branch.
    const float white = base.w + layer.w;
    // With zero white this division yields NaN or infinity, which the select below discards.
    const float weighted = (base.ct * base.w + layer.ct * layer.w) / white;
    const float mean = (base.ct + layer.ct) / 2.0f;
    return white > 0.0f ? weighted : mean;
}

// Applies the mode to red, green, blue and white only. Alpha is set to 1, and the temperature is
// averaged, since adding 3000 and 5000 would give 8000, a value outside both inputs.
template <class Op>
[[gnu::always_inline]] inline effects::LinRgba combine(const effects::LinRgba& base, const effects::LinRgba& layer,
                                                       Op op) {
    return {op(base.r, layer.r), op(base.g, layer.g),     op(base.b, layer.b), 1.0f,
            op(base.w, layer.w), weighted_ct(base, layer)};
}

}  // namespace

// Each curve maps 0 to 0 and 1 to 1. The in-out forms join two halves at 0.5: EaseInOut gives 2 *
// 0.0625 = 0.125 at 0.25, and at 0.75, with u = 0.5, it gives 1 - 0.125 = 0.875.
double apply_easing(Easing easing, double x) {
    x = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;  // NaN -> 0
    switch (easing) {
        case Easing::Linear: return x;
        case Easing::EaseIn: return x * x;
        case Easing::EaseOut: return 1.0 - (1.0 - x) * (1.0 - x);
        case Easing::EaseInOut: {
            if (x < 0.5) return 2.0 * x * x;
            const double u = 2.0 - 2.0 * x;
            return 1.0 - u * u / 2.0;
        }
        case Easing::EaseInCubic: return x * x * x;
        case Easing::EaseOutCubic: {
            const double u = 1.0 - x;
            return 1.0 - u * u * u;
        }
        case Easing::EaseInOutCubic: {
            if (x < 0.5) return 4.0 * x * x * x;
            const double u = 2.0 - 2.0 * x;
            return 1.0 - u * u * u / 2.0;
        }
    }
    // Reached only by a value outside the listed curves, which then acts as linear.
    return x;
}

// The result holds pointers into `segments`, so it is valid only while that list is neither
// changed nor freed. The end time is exclusive: of two segments 0 to 1000 and 1000 to 2000, only
// the second is active at 1000.
void collect_active_segments_into(std::span<const SequenceSegment> segments, std::uint64_t t,
                                  std::vector<const SequenceSegment*>& out) {
    out.clear();
    for (const auto& segment : segments)
        if (segment.start_ms <= t && t < segment.end_ms) out.push_back(&segment);
    if (out.size() <= kInsertionSortLimit) {
        // Shifts entries with a lower track number up until the place for `s` is free. Tracks 0,
        // 2, 1 become 2, 0, 1 and then 2, 1, 0. The shift stops at an equal track, which keeps
        // list order.
        for (std::size_t i = 1; i < out.size(); ++i) {
            const SequenceSegment* s = out[i];
            std::size_t j = i;
            for (; j > 0 && lies_below(s, out[j - 1]); --j) out[j] = out[j - 1];
            out[j] = s;
        }
    } else {
        // Must be the stable variant, or segments on one track could swap layers once more than 20
        // are active.
        std::stable_sort(out.begin(), out.end(), lies_below);
    }
}

std::vector<const SequenceSegment*> collect_active_segments(std::span<const SequenceSegment> segments,
                                                            std::uint64_t t) {
    std::vector<const SequenceSegment*> out;
    collect_active_segments_into(segments, t, out);
    return out;
}

// For a segment from 1000 to 5000 with linear fades of 1000 in and 2000 out and opacity 0.8, time
// 1500 gives 0.5 * 0.8 = 0.4. At 4000 the fade-out is half done, again 0.4.
double segment_envelope(const SequenceSegment& segment, std::uint64_t t) {
    // Also guarantees that the unsigned subtractions below cannot wrap and that `local` is less
    // than `length`.
    if (!(segment.start_ms <= t && t < segment.end_ms)) return 0.0;
    const std::uint64_t local = t - segment.start_ms;
    const std::uint64_t length = segment.end_ms - segment.start_ms;
    const auto& tr = segment.transition;

    double w = 1.0;
    // A fade-in of 0 never enters this branch, so it cannot divide by zero.
    if (local < tr.fade_in_ms)
        w = apply_easing(tr.fade_in_easing, static_cast<double>(local) / static_cast<double>(tr.fade_in_ms));
    if (tr.fade_out_ms != 0) {
        // A fade-out longer than the segment starts at its beginning; without this case the
        // subtraction would wrap to a huge start.
        const std::uint64_t start = tr.fade_out_ms > length ? 0 : length - tr.fade_out_ms;
        if (local >= start) {
            const double x = static_cast<double>(local - start) / static_cast<double>(tr.fade_out_ms);
            // Multiplied onto the fade-in, so overlapping fades weaken each other instead of one
            // replacing the other.
            w *= 1.0 - apply_easing(tr.fade_out_easing, x);
        }
    }
    const double opacity = std::isfinite(segment.opacity) ? segment.opacity : 0.0;
    return w * opacity;
}

namespace {

float clamp_weight(float weight) { return weight > 0.0f ? (weight < 1.0f ? weight : 1.0f) : 0.0f; }  // NaN -> 0

// The pixel a mode would give at full weight. Normal takes the layer whole, including its alpha
// and temperature, while the other modes go through combine.
template <BlendMode Mode>
[[gnu::always_inline]] inline effects::LinRgba candidate_of(const effects::LinRgba& base,
                                                            const effects::LinRgba& layer) {
    if constexpr (Mode == BlendMode::Normal) {
        return layer;
    } else if constexpr (Mode == BlendMode::Additive) {
        return combine(base, layer, [](float b, float l) { return b + l; });
    } else if constexpr (Mode == BlendMode::Multiply) {
        return combine(base, layer, [](float b, float l) { return b * l; });
    } else if constexpr (Mode == BlendMode::Screen) {
        return combine(base, layer, [](float b, float l) { return 1.0f - (1.0f - b) * (1.0f - l); });
    } else if constexpr (Mode == BlendMode::Overlay) {
        return combine(base, layer, overlay);
    } else if constexpr (Mode == BlendMode::Maximum) {
        // Like fmax/fmin (inlined): the layer's value when the base is not a
        // number, the base's when the layer is not.
        return combine(base, layer, [](float b, float l) { return (l > b || b != b) ? l : b; });
    } else {
        return combine(base, layer, [](float b, float l) { return (l < b || b != b) ? l : b; });
    }
}

// Moves from base to candidate by `k`, which callers have already clamped. Additive with base 0.2,
// layer 0.6 and k 0.5 has the candidate 0.8 and gives 0.2 + 0.5 * 0.6 = 0.5.
template <BlendMode Mode>
[[gnu::always_inline]] inline effects::LinRgba blend_one(const effects::LinRgba& base, const effects::LinRgba& layer,
                                                         float k) {
    const effects::LinRgba c = candidate_of<Mode>(base, layer);
    return {base.r + k * (c.r - base.r), base.g + k * (c.g - base.g), base.b + k * (c.b - base.b),
            base.a + k * (c.a - base.a), base.w + k * (c.w - base.w), base.ct + k * (c.ct - base.ct)};
}

// Red, green, blue and intensity of a pixel as one vector: the same
// per-channel operations as blend_one, four channels per instruction, so the
// result is bit for bit the same (no fused multiply-add on the target).
using Quad = float __attribute__((vector_size(16)));

// The vector code copies 16 bytes starting at `r`, so r, g, b and a must stay adjacent and in this
// order.
static_assert(sizeof(effects::LinRgba) == 6 * sizeof(float));

// memcpy avoids the alignment and aliasing demands a pointer cast would bring.
[[gnu::always_inline]] inline Quad load_rgba(const effects::LinRgba& p) {
    Quad q;
    std::memcpy(&q, &p.r, sizeof q);
    return q;
}

[[gnu::always_inline]] inline Quad splat(float v) { return Quad{v, v, v, v}; }

// Must mirror candidate_of operation by operation. Normal must not be instantiated here, because
// it would fall into the last branch, the minimum.
template <BlendMode Mode>
[[gnu::always_inline]] inline Quad candidate_rgb(Quad b, Quad l) {
    if constexpr (Mode == BlendMode::Additive) {
        return b + l;
    } else if constexpr (Mode == BlendMode::Multiply) {
        return b * l;
    } else if constexpr (Mode == BlendMode::Screen) {
        return splat(1.0f) - (splat(1.0f) - b) * (splat(1.0f) - l);
    } else if constexpr (Mode == BlendMode::Overlay) {
        const Quad low = splat(2.0f) * b * l;
        const Quad high = splat(1.0f) - splat(2.0f) * (splat(1.0f) - b) * (splat(1.0f) - l);
        // The comparison gives a mask per lane, so each channel picks its own formula.
        return b < splat(0.5f) ? low : high;
    } else if constexpr (Mode == BlendMode::Maximum) {
        return (l > b || b != b) ? l : b;
    } else {
        return (l < b || b != b) ? l : b;
    }
}

// White and colour temperature of four pixels at once, the same operations
// as weighted_ct and blend_one lane by lane.
template <BlendMode Mode>
[[gnu::always_inline]] inline void blend_white_ct4(effects::LinRgba* base, const effects::LinRgba* layer, Quad kq) {
    // Gathers the same field of four pixels into one vector. All reads happen before the
    // write-back loop, which overwrites these fields.
    const Quad bw{base[0].w, base[1].w, base[2].w, base[3].w};
    const Quad lw{layer[0].w, layer[1].w, layer[2].w, layer[3].w};
    const Quad bct{base[0].ct, base[1].ct, base[2].ct, base[3].ct};
    const Quad lct{layer[0].ct, layer[1].ct, layer[2].ct, layer[3].ct};
    const Quad cw = candidate_rgb<Mode>(bw, lw);
    const Quad white = bw + lw;
    const Quad weighted = (bct * bw + lct * lw) / white;
    const Quad mean = (bct + lct) / splat(2.0f);
    const Quad cct = white > splat(0.0f) ? weighted : mean;
    const Quad w = bw + kq * (cw - bw);
    const Quad ct = bct + kq * (cct - bct);
    for (int j = 0; j < 4; ++j) {
        base[j].w = w[j];
        base[j].ct = ct[j];
    }
}

template <BlendMode Mode>
[[gnu::always_inline]] inline void blend_rgba(effects::LinRgba& p, const effects::LinRgba& q, Quad kq) {
    const Quad b = load_rgba(p);
    Quad c = candidate_rgb<Mode>(b, load_rgba(q));
    // candidate_rgb has applied the mode to alpha as well; combine uses 1, so the lane is replaced
    // before the blend.
    c[3] = 1.0f;
    const Quad out = b + kq * (c - b);
    // Writes back only the first four floats, leaving the white and temperature already blended
    // for this pixel.
    std::memcpy(&p.r, &out, sizeof out);
}

template <BlendMode Mode>
void blend_run(effects::LinRgba* base, const effects::LinRgba* layer, std::size_t n, float k) {
    if constexpr (Mode == BlendMode::Normal) {
        // Already a plain lerp the compiler does well.
        for (std::size_t i = 0; i < n; ++i) base[i] = blend_one<Mode>(base[i], layer[i], k);
    } else {
        const Quad kq = splat(k);
        std::size_t i = 0;
        // Ten pixels give two groups of four, and the last two go through blend_one. Writing the
        // test as i + 4 <= n avoids n - 4, which would wrap for runs shorter than four.
        for (; i + 4 <= n; i += 4) {
            blend_white_ct4<Mode>(base + i, layer + i, kq);
            for (std::size_t j = i; j < i + 4; ++j) blend_rgba<Mode>(base[j], layer[j], kq);
        }
        for (; i < n; ++i) base[i] = blend_one<Mode>(base[i], layer[i], k);
    }
}

}  // namespace

effects::LinRgba blend_layer(const effects::LinRgba& base, const effects::LinRgba& layer, BlendMode mode,
                             float weight) {
    const float k = clamp_weight(weight);
    switch (mode) {
        case BlendMode::Normal: return blend_one<BlendMode::Normal>(base, layer, k);
        case BlendMode::Additive: return blend_one<BlendMode::Additive>(base, layer, k);
        case BlendMode::Multiply: return blend_one<BlendMode::Multiply>(base, layer, k);
        case BlendMode::Screen: return blend_one<BlendMode::Screen>(base, layer, k);
        case BlendMode::Overlay: return blend_one<BlendMode::Overlay>(base, layer, k);
        case BlendMode::Maximum: return blend_one<BlendMode::Maximum>(base, layer, k);
        case BlendMode::Minimum: return blend_one<BlendMode::Minimum>(base, layer, k);
    }
    // A mode outside the enum leaves the base pixel as it is.
    return base;
}

void blend_layer_span(std::span<effects::LinRgba> base, std::span<const effects::LinRgba> layer, BlendMode mode,
                      float weight) {
    const float k = clamp_weight(weight);
    // Base pixels beyond the end of a shorter layer stay untouched, and an empty span on either
    // side makes the call do nothing.
    const std::size_t n = std::min(base.size(), layer.size());
    effects::LinRgba* b = base.data();
    const effects::LinRgba* l = layer.data();
    switch (mode) {
        case BlendMode::Normal: blend_run<BlendMode::Normal>(b, l, n, k); return;
        case BlendMode::Additive: blend_run<BlendMode::Additive>(b, l, n, k); return;
        case BlendMode::Multiply: blend_run<BlendMode::Multiply>(b, l, n, k); return;
        case BlendMode::Screen: blend_run<BlendMode::Screen>(b, l, n, k); return;
        case BlendMode::Overlay: blend_run<BlendMode::Overlay>(b, l, n, k); return;
        case BlendMode::Maximum: blend_run<BlendMode::Maximum>(b, l, n, k); return;
        case BlendMode::Minimum: blend_run<BlendMode::Minimum>(b, l, n, k); return;
    }
}

}  // namespace glowmere::engine
