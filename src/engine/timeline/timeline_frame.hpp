#pragma once

// Renders a sequence at one timeline time into a frame buffer: the active
// segments in layer order, each with its cached effect, its parameters at that
// moment, its targets and its weight, blended onto the layers below. The one
// implementation of "what a frame looks like at time t": the render loop and
// the offline renderer both call it, so the same sequence gives the same
// pixels live and in an export.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/audio_levels.hpp"
#include "effects/effect_registry.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "engine/output/fixture_index.hpp"
#include "engine/output/output_config.hpp"
#include "engine/timeline/sequence.hpp"
#include "engine/timeline/timeline_state.hpp"

namespace glowmere::engine {

// The time step the render loop gives every segment effect, whatever its frame rate.
inline constexpr double kSegmentTimeStep = 0.016666666666666666;

// What one frame is rendered from; read only.
struct TimelineFrameInputs {
    const Sequence* sequence = nullptr;
    const effects::EffectRegistry* registry = nullptr;  // none: no segment effect can be made
    const std::unordered_map<std::string, effects::ParameterMap>* overrides = nullptr;  // live parameter changes
    const FixtureIndex* fixtures = nullptr;
    const CanvasLayout* layout = nullptr;
    std::size_t led_count = 0;
    std::uint64_t frame_index = 0;
    double delta = kSegmentTimeStep;
    // A script's time for one render: a few frame periods in the live loop
    // (see script_budget.hpp); zero keeps the script's own budget (offline).
    std::chrono::milliseconds script_budget{0};
    const std::optional<audio::AudioLevels>* audio = nullptr;
    // LEDs × layers from which the layers waiting together render in ranges on
    // the worker pool; a caller that renders whole frames side by side keeps
    // each frame on its own thread.
    std::size_t parallel_min_work = kParallelBatchMinWork;
    // Says that a segment's effect could not be made (tried again next frame).
    void (*instantiation_failed)(const SequenceSegment& segment, const std::string& error) = nullptr;
};

// What a renderer keeps from frame to frame: each segment's effect instance
// with its scratch, and the buffers a steady frame reuses.
struct TimelineFrameWork {
    std::unordered_map<std::string, SegmentRuntime>* segments = nullptr;
    TimelineScratch* scratch = nullptr;
    std::vector<effects::LinRgba>* canvas = nullptr;  // led_count pixels, for effects over all LEDs
};

void render_timeline_frame(const TimelineFrameInputs& in, const TimelineFrameWork& work, std::uint64_t t,
                           std::span<effects::LinRgba> frame);

// The loop crossfade in force: the loop on, and a crossfade shorter than the sequence.
bool loop_crossfade_active(const Sequence& sequence);

// The frame at t of a looping sequence whose crossfade folds its end into its
// start: while t is inside the crossfade, the frame is mixed with the one at
// t + duration − crossfade (the tail alone at 0, none at the crossfade's end).
// `tail` is resized to the frame's length.
void render_crossfaded_timeline_frame(const TimelineFrameInputs& in, const TimelineFrameWork& work, std::uint64_t t,
                                      std::span<effects::LinRgba> frame, std::vector<effects::LinRgba>& tail);

}  // namespace glowmere::engine
