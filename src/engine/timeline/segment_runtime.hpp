#pragma once

// The running effect of one timeline segment, kept between frames. Its own
// header so that the layer batch, which renders runtimes, and the timeline
// state, which holds a batch, need not include each other.

#include "effects/effect_instance.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/timeline/keyframe_interpolation.hpp"

namespace glowmere::engine {

// The segment's effect instance with the scratch its frames reuse.
struct SegmentRuntime {
    effects::EffectInstancePtr instance;
    ResolvedTargets targets;
    ContextScratch context;
    ParameterMapScratch parameters;
    bool render_failure_logged = false;
};

}  // namespace glowmere::engine
