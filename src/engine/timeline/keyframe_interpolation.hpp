#pragma once

// The parameter values a segment's effect gets at one moment: its static
// values, overwritten by keyframed automations (easing or cubic Bézier
// interpolation), overwritten by per-segment overrides. Free of render-loop
// state; bounded and overflow-free for any finite input.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effects/parameter_value.hpp"
#include "engine/timeline/sequence.hpp"

namespace glowmere::engine {

// Progress along the cubic Bézier from (0, 0) to (1, 1) with control points
// `out_tangent` (default (1/3, 1/3)) and (1, 1) + `in_tangent` (default
// (2/3, 2/3)) at time fraction h. Newton's method (8 rounds) with a bounded
// bisection behind it; the result is clamped to [0, 1] (NaN gives 0).
double bezier_progress(const std::optional<Tangent>& out_tangent, const std::optional<Tangent>& in_tangent, double h);

// The automation's value at segment time t; none without keyframes or when no
// neighbouring pair brackets t (unsorted keyframes).
std::optional<effects::ParameterValue> automation_value(const ParameterAutomation& automation, std::uint64_t t);

// A parameter map refilled every frame without allocating once warm: the
// nodes of the previous fill are kept and reused.
class ParameterMapScratch {
public:
    void clear();
    void put(const std::string& id, const effects::ParameterValue& value);
    const effects::ParameterMap& map() const { return map_; }
    effects::ParameterMap take() && { return std::move(map_); }

private:
    effects::ParameterMap map_;
    std::vector<effects::ParameterMap::node_type> spare_;
};

// Static values, then automations in list order, then the overrides.
effects::ParameterMap evaluate_segment_parameters(const SequenceSegment& segment, std::uint64_t local_ms,
                                                  const effects::ParameterMap* overrides);
// The same into reused storage (cleared first).
void evaluate_segment_parameters_into(const SequenceSegment& segment, std::uint64_t local_ms,
                                      const effects::ParameterMap* overrides, ParameterMapScratch& out);

}  // namespace glowmere::engine
