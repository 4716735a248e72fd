#pragma once

// Timeline transport on the timeline's own state: load, play, pause, stop,
// seek, edits, the position step of a frame and the frame it renders. What a
// transport change means for the live slots is the render loop's rule
// (render_loop_timeline.hpp); nothing here knows the loop.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "engine/timeline/opaque_box.hpp"
#include "engine/timeline/sequence.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "engine/timeline/timeline_state.hpp"
#include "platform/clock.hpp"
#include "util/result.hpp"

namespace glowmere::engine {

// Takes a sequence and its registry (either may be empty): the segment
// effects and overrides start over, the position stays within the sequence.
void load_sequence(TimelineState& tl, OpaqueBox<Sequence> sequence, OpaqueBox<TimelineEffectRegistry> registry);

// Runs from the current position; false, and nothing changes, without a sequence.
bool play_sequence(TimelineState& tl, platform::Clock& clock);
void pause_sequence(TimelineState& tl);
// Back to 0; the segment effects are released.
void stop_sequence(TimelineState& tl);
// Shows the position (no further than the end; 0 without a sequence); a
// running playback counts on from now.
void seek_sequence(TimelineState& tl, std::uint64_t position_ms, platform::Clock& clock);

// Starting a live effect stops the timeline: playback yields (the position
// is kept) and the segment effects are released.
void yield_to_live_effect(TimelineState& tl);

// Stored unchecked: a crossfade not below the duration simply has no effect.
void set_sequence_loop(TimelineState& tl, bool loop_active);
void set_sequence_crossfade(TimelineState& tl, std::uint64_t crossfade_ms);

// Applies the edit (CreateSequence replaces the sequence, position 0, no
// overrides, a fresh registry). After a success the position is clamped and
// the segment effects start over; without a sequence: kNoSequenceLoaded.
util::Status edit_sequence(TimelineState& tl, SequenceEdit&& edit);

// The position step of a frame of a loaded sequence: a running playback
// advances by the clock (end of sequence, loop wrap). Gives the time the
// frame shows, or none when it stays blank.
std::optional<std::uint64_t> step_playback(TimelineState& tl, platform::Clock& clock);

// The loaded sequence, registry and overrides; the caller adds the frame's
// fixtures, canvas, counter, audio and budget.
TimelineFrameInputs playback_frame_inputs(const TimelineState& tl);

// The frame at t: a previewed moment shows the sequence at that time alone,
// else the loop crossfade's tail is mixed in. `canvas` is the all-LED buffer.
void render_playback_frame(TimelineState& tl, const TimelineFrameInputs& in, std::vector<effects::LinRgba>& canvas,
                           std::uint64_t t, std::span<effects::LinRgba> frame);

// The "sequence-state" payload of a loaded sequence, written into `out`.
void write_sequence_state(TimelineState& tl, std::string& out);

}  // namespace glowmere::engine
