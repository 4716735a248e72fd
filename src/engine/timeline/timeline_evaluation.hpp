#pragma once

// What one timeline frame is made of, free of any render-loop state (the
// offline renderer uses the same functions): which segments are active and in
// which layer order, how strongly each shows (fades, opacity), and how a
// layer's pixel combines with what lies below it.

#include <cstdint>
#include <span>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "engine/timeline/sequence.hpp"

namespace glowmere::engine {

// x clamped to [0, 1] (NaN counts as 0), then the curve.
double apply_easing(Easing easing, double x);

// The segments with start_ms <= t < end_ms in layer order: highest track
// first (drawn first, at the bottom), equal tracks in list order.
std::vector<const SequenceSegment*> collect_active_segments(std::span<const SequenceSegment> segments, std::uint64_t t);
// The same into a reused list (allocation-free once it has the capacity).
void collect_active_segments_into(std::span<const SequenceSegment> segments, std::uint64_t t,
                                  std::vector<const SequenceSegment*>& out);

// Fade-in × fade-out × opacity at timeline time t; 0 outside the segment.
// Not clamped (blend_layer clamps); a non-finite opacity counts as 0.
double segment_envelope(const SequenceSegment& segment, std::uint64_t t);

// Moves every channel of `base` toward the mode's candidate pixel by the
// weight clamped to [0, 1] (NaN counts as 0). Nothing is clamped afterwards.
effects::LinRgba blend_layer(const effects::LinRgba& base, const effects::LinRgba& layer, BlendMode mode, float weight);

// blend_layer over two runs of pixels: base[i] = blend_layer(base[i], layer[i], …)
// for i below both lengths, the mode chosen once for the whole run.
void blend_layer_span(std::span<effects::LinRgba> base, std::span<const effects::LinRgba> layer, BlendMode mode,
                      float weight);

}  // namespace glowmere::engine
