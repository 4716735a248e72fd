/*
 * Works out what a timeline shows at a time t: which segments are active and in which order, how
 * strongly each counts, and how a layer's pixel mixes onto the one below. Callers collect the
 * active segments first, bottom layer first, and use each one's envelope as its blending weight;
 * easing curves shape the fades within that envelope. Nothing here keeps state between calls.
 * Times are whole milliseconds, and a segment includes its start but not its end.
 */
#include "engine/timeline_evaluation.hpp"

#include <algorithm>
#include <cmath>

namespace glowmere::engine {
namespace {

// Stable insertion sort by track, highest first: no allocation, and the
// usual handful of layers is sorted fastest this way.
constexpr std::size_t kInsertionSortLimit = 20;

// A higher track number is drawn earlier, so track 0 ends up on top. The comparison must stay
// strict: both sorts rely on it to keep segments of equal track in list order.
bool lies_below(const SequenceSegment* a, const SequenceSegment* b) { return a->track > b->track; }

// The two halves meet at a base of 0.5, where both give the layer's value, so there is no jump.
float overlay(float base, float layer) {
    return base < 0.5f ? 2.0f * base * layer : 1.0f - 2.0f * (1.0f - base) * (1.0f - layer);
}

// Averages ct by each side's share of w: with w 0.25 and 0.75 and ct 0 and 1, the result is 0.75.
// Without a positive sum, the plain mean avoids dividing by zero.
float weighted_ct(const effects::LinRgba& base, const effects::LinRgba& layer) {
    const float white = base.w + layer.w;
    if (white > 0.0f) return (base.ct * base.w + layer.ct * layer.w) / white;
    return (base.ct + layer.ct) / 2.0f;
}

// The operation applies to r, g, b and w, while a is set to 1 and ct is averaged. Results are not
// clamped, so adding 0.75 and 0.5 gives 1.25.
template <class Op>
effects::LinRgba combine(const effects::LinRgba& base, const effects::LinRgba& layer, Op op) {
    return {op(base.r, layer.r), op(base.g, layer.g), op(base.b, layer.b), 1.0f, op(base.w, layer.w),
            weighted_ct(base, layer)};
}

}  // namespace

double apply_easing(Easing easing, double x) {
    x = x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;  // NaN -> 0
    switch (easing) {
        case Easing::Linear: return x;
        case Easing::EaseIn: return x * x;
        case Easing::EaseOut: return 1.0 - (1.0 - x) * (1.0 - x);
        case Easing::EaseInOut: {
            if (x < 0.5) return 2.0 * x * x;
            // Mirrors the first half: 0.25 gives 0.125, and 0.75 gives u = 0.5 and thus 0.875.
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
    // Reached only by a value outside the listed easings, which then acts as linear.
    return x;
}

// The result points into `segments`, so it is valid only while that storage stays in place.
void collect_active_segments_into(std::span<const SequenceSegment> segments, std::uint64_t t,
                                  std::vector<const SequenceSegment*>& out) {
    out.clear();
    for (const auto& segment : segments)
        if (segment.start_ms <= t && t < segment.end_ms) out.push_back(&segment);
    if (out.size() <= kInsertionSortLimit) {
        for (std::size_t i = 1; i < out.size(); ++i) {
            const SequenceSegment* s = out[i];
            std::size_t j = i;
            // Shifting stops at an equal track, so tracks 1, 3, 1 become 3, 1, 1 with the two 1s
            // in list order and the later one on top.
            for (; j > 0 && lies_below(s, out[j - 1]); --j) out[j] = out[j - 1];
            out[j] = s;
        }
    } else {
        std::stable_sort(out.begin(), out.end(), lies_below);
    }
}

std::vector<const SequenceSegment*> collect_active_segments(std::span<const SequenceSegment> segments,
                                                            std::uint64_t t) {
    std::vector<const SequenceSegment*> out;
    collect_active_segments_into(segments, t, out);
    return out;
}

double segment_envelope(const SequenceSegment& segment, std::uint64_t t) {
    // Besides giving inactive segments no weight, this keeps the unsigned subtractions below from
    // wrapping.
    if (!(segment.start_ms <= t && t < segment.end_ms)) return 0.0;
    const std::uint64_t local = t - segment.start_ms;
    const std::uint64_t length = segment.end_ms - segment.start_ms;
    const auto& tr = segment.transition;

    double w = 1.0;
    // A fade-in of 0 never passes this test, so the division is never by zero.
    if (local < tr.fade_in_ms)
        w = apply_easing(tr.fade_in_easing, static_cast<double>(local) / static_cast<double>(tr.fade_in_ms));
    if (tr.fade_out_ms != 0) {
        // A fade-out longer than its segment begins at the segment's start and is cut off: with a
        // length of 1000 and a fade of 2000, x stays below 0.5.
        const std::uint64_t start = tr.fade_out_ms > length ? 0 : length - tr.fade_out_ms;
        if (local >= start) {
            const double x = static_cast<double>(local - start) / static_cast<double>(tr.fade_out_ms);
            // Overlapping fades multiply: halfway through both, with linear easing, the weight is
            // 0.25.
            w *= 1.0 - apply_easing(tr.fade_out_easing, x);
        }
    }
    // A NaN or infinite opacity hides the segment. Finite values outside 0 to 1 pass through here
    // and are limited in blend_layer.
    const double opacity = std::isfinite(segment.opacity) ? segment.opacity : 0.0;
    return w * opacity;
}

effects::LinRgba blend_layer(const effects::LinRgba& base, const effects::LinRgba& layer, BlendMode mode,
                             float weight) {
    const float k = weight > 0.0f ? (weight < 1.0f ? weight : 1.0f) : 0.0f;  // NaN -> 0
    effects::LinRgba candidate;
    switch (mode) {
        case BlendMode::Normal: candidate = layer; break;
        case BlendMode::Additive: candidate = combine(base, layer, [](float b, float l) { return b + l; }); break;
        case BlendMode::Multiply: candidate = combine(base, layer, [](float b, float l) { return b * l; }); break;
        case BlendMode::Screen:
            candidate = combine(base, layer, [](float b, float l) { return 1.0f - (1.0f - b) * (1.0f - l); });
            break;
        case BlendMode::Overlay: candidate = combine(base, layer, overlay); break;
        // fmax/fmin take the layer's value when the base is not a number.
        case BlendMode::Maximum:
            candidate = combine(base, layer, [](float b, float l) { return std::fmax(b, l); });
            break;
        case BlendMode::Minimum:
            candidate = combine(base, layer, [](float b, float l) { return std::fmin(b, l); });
            break;
    }
    // Weight 0 leaves the base and weight 1 gives the candidate; a base of 0.25 and a candidate of
    // 0.75 at weight 0.5 give 0.5.
    auto mix = [k](float b, float c) { return b + k * (c - b); };
    return {mix(base.r, candidate.r), mix(base.g, candidate.g), mix(base.b, candidate.b),
            mix(base.a, candidate.a), mix(base.w, candidate.w), mix(base.ct, candidate.ct)};
}

}  // namespace glowmere::engine
