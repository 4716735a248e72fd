/*
 * Moves a timeline's position and play state by transport calls and a clock, and renders the frame
 * that results. For a frame, step_playback gives the time to show, playback_frame_inputs gathers
 * what to draw from, and render_playback_frame draws it. They all work on one TimelineState, whose
 * playback clock marks the moment up to which elapsed time is already counted in the position.
 * step_playback and write_sequence_state expect a loaded sequence and do not check for it.
 */
#include "engine/timeline/timeline_playback.hpp"

#include <algorithm>
#include <chrono>

#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_events.hpp"
#include "engine/timeline/timeline_registry.hpp"

namespace glowmere::engine {
namespace {

// 0 for an empty sequence, else no further than its end.
void clamp_position(TimelineState& tl) {
    const std::uint64_t duration = tl.sequence->duration_ms;
    tl.position_ms = duration == 0 ? 0 : std::min(tl.position_ms, duration);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Unsigned addition wraps on overflow, so a sum below an operand reveals it: UINT64_MAX + 1
    // gives 0, and the result stays at UINT64_MAX.
    const std::uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}

// Advances the position by the whole milliseconds since the playback clock
// and moves the clock by exactly that much, so the rest counts next time.
void advance_position(TimelineState& tl, platform::TimePoint now) {
    // With no clock there is nothing to measure from, so this step only sets the starting point.
    if (!tl.playback_clock) {
        tl.playback_clock = now;
        return;
    }
    // A clock ahead of `now` would give a negative duration, which the unsigned cast below would
    // turn into a huge jump. The clock is set back and the position stays.
    if (now < *tl.playback_clock) {
        tl.playback_clock = now;
        return;
    }
    // The cast drops the fraction: 16.7 ms after the clock, position and clock both move by 16 ms,
    // and 0.7 ms is left for the next step.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *tl.playback_clock);
    const auto ms = static_cast<std::uint64_t>(elapsed.count());
    tl.position_ms = saturating_add(tl.position_ms, ms);
    *tl.playback_clock += elapsed;
}

// With the seek flag cleared, step_playback gives no further frame after a stop unless a preview
// is set. The segment cache is left to the caller.
void stop_at(TimelineState& tl, std::uint64_t position) {
    tl.position_ms = position;
    tl.playback_state = PlaybackState::Stopped;
    tl.playback_clock.reset();
    tl.seek = false;
}

// The crossfade in force for the step: only with the loop on and shorter than the sequence.
std::uint64_t effective_crossfade(const Sequence& sequence) {
    if (sequence.loop_active && sequence.loop_crossfade_ms < sequence.duration_ms) return sequence.loop_crossfade_ms;
    return 0;
}

// A running playback's step: the position after the clock, stopped at the
// end or wrapped at the loop's end. Gives whether it still plays.
bool advance_running(TimelineState& tl, platform::Clock& clock) {
    const Sequence& sequence = *tl.sequence;
    advance_position(tl, clock.now());
    // An empty sequence stops here, before its zero length could become the divisor of the modulo
    // below.
    if (sequence.duration_ms == 0) {
        stop_at(tl, 0);
        return false;
    }
    // A loop of 10000 ms with a crossfade of 2000 ms wraps at 8000, because its last 2000 ms are
    // mixed into its start. The crossfade is below the duration, so this is at least 1.
    const std::uint64_t loop_end = sequence.duration_ms - effective_crossfade(sequence);
    if (tl.position_ms < loop_end) return true;
    if (sequence.loop_active) {
        // The remainder keeps the overshoot, so 8016 becomes 16 with a loop end of 8000, and a
        // step longer than a whole loop still lands inside it.
        tl.position_ms %= loop_end;
        return true;
    }
    stop_at(tl, sequence.duration_ms);
    return false;
}

// A new sequence in place of the loaded one, with a fresh registry.
void replace_with_new_sequence(TimelineState& tl, CreateSequence&& edit) {
    // Play state and clock are not touched, so a running playback goes on in the new sequence.
    auto registry = new_timeline_registry();
    tl.sequence = make_opaque_box<Sequence>(create_sequence(std::move(edit)));
    tl.registry = std::move(registry);
    tl.segment_overrides.clear();
    tl.position_ms = 0;
}

}  // namespace

void load_sequence(TimelineState& tl, OpaqueBox<Sequence> sequence, OpaqueBox<TimelineEffectRegistry> registry) {
    tl.sequence = std::move(sequence);
    tl.registry = std::move(registry);
    // The cache is keyed by segment id, so a new segment with an old id would otherwise get the
    // old sequence's effect.
    tl.clear_segment_cache();
    tl.segment_overrides.clear();
    if (tl.sequence) clamp_position(tl);
}

bool play_sequence(TimelineState& tl, platform::Clock& clock) {
    if (!tl.loaded()) return false;
    tl.playback_state = PlaybackState::Running;
    // Counting from now keeps the time spent paused or stopped out of the position.
    tl.playback_clock = clock.now();
    tl.seek = false;
    return true;
}

// The position is kept, and step_playback goes on giving it, so a paused timeline stays visible.
void pause_sequence(TimelineState& tl) {
    tl.playback_state = PlaybackState::Paused;
    tl.playback_clock.reset();
}

void stop_sequence(TimelineState& tl) {
    stop_at(tl, 0);
    tl.clear_segment_cache();
}

void seek_sequence(TimelineState& tl, std::uint64_t position_ms, platform::Clock& clock) {
    tl.position_ms = tl.loaded() ? std::min(position_ms, tl.sequence->duration_ms) : 0;
    // Lets a stopped timeline show the sought position. step_playback does not clear the flag, so
    // it holds until playback starts, stops or yields.
    tl.seek = true;
    // Restarting the clock keeps time from before the seek from being added to the new position.
    if (tl.playback_state == PlaybackState::Running) tl.playback_clock = clock.now();
}

void yield_to_live_effect(TimelineState& tl) {
    tl.playback_state = PlaybackState::Stopped;
    tl.seek = false;
    tl.clear_segment_cache();
}

void set_sequence_loop(TimelineState& tl, bool loop_active) {
    if (tl.loaded()) tl.sequence->loop_active = loop_active;
}

void set_sequence_crossfade(TimelineState& tl, std::uint64_t crossfade_ms) {
    if (tl.loaded()) tl.sequence->loop_crossfade_ms = crossfade_ms;
}

util::Status edit_sequence(TimelineState& tl, SequenceEdit&& edit) {
    // Creating a sequence is the one edit that works with none loaded, so it is tested first.
    if (edit.creates_sequence()) {
        replace_with_new_sequence(tl, std::move(std::get<CreateSequence>(edit.edit)));
    } else if (!tl.loaded()) {
        return util::Err(kNoSequenceLoaded);
    } else if (auto applied = apply_sequence_edit(*tl.sequence, std::move(edit)); !applied) {
        // A refused edit returns before the clamp and before the segment effects are released.
        return applied;
    }
    clamp_position(tl);
    tl.clear_segment_cache();
    return util::Ok();
}

std::optional<std::uint64_t> step_playback(TimelineState& tl, platform::Clock& clock) {
    std::uint64_t t = 0;
    bool playing = false;
    // A preview takes precedence over a running playback: while it is set, this step moves neither
    // position nor clock.
    if (tl.playback_state != PlaybackState::Running || tl.preview_override) {
        t = tl.preview_override ? std::min(*tl.preview_override, tl.sequence->duration_ms) : tl.position_ms;
        playing = tl.playback_state != PlaybackState::Stopped;
    } else {
        // The advance must come before the position is read. If it reaches the end it stops
        // playback, and this step then gives no frame.
        playing = advance_running(tl, clock);
        t = tl.position_ms;
    }
    // A rendered frame blanks its pixels itself (as part of its first layer).
    if (!playing && !tl.preview_override && !tl.seek) return std::nullopt;
    return t;
}

// The inputs point into `tl`, so they must not outlive it or a replacement of its sequence or
// registry.
TimelineFrameInputs playback_frame_inputs(const TimelineState& tl) {
    TimelineFrameInputs in;
    in.sequence = tl.sequence ? &*tl.sequence : nullptr;
    in.registry = tl.registry ? &tl.registry->effects : nullptr;
    in.overrides = &tl.segment_overrides;
    return in;
}

void render_playback_frame(TimelineState& tl, const TimelineFrameInputs& in, std::vector<effects::LinRgba>& canvas,
                           std::uint64_t t, std::span<effects::LinRgba> frame) {
    // The frame and its crossfade tail are rendered one after the other with the same segment
    // cache and scratch buffers.
    const TimelineFrameWork work{&tl.segment_cache, &tl.scratch, &canvas};
    if (tl.preview_override) render_timeline_frame(in, work, t, frame);
    else render_crossfaded_timeline_frame(in, work, t, frame, tl.crossfade_buffer);
}

void write_sequence_state(TimelineState& tl, std::string& out) {
    const Sequence& sequence = *tl.sequence;
    // This borrows the list that rendering fills, so it must not run in the middle of a frame.
    auto& active = tl.scratch.active;
    collect_active_segments_into(sequence.segments, tl.position_ms, active);
    sequence_state_payload(out, tl.position_ms, sequence.duration_ms, tl.playback_state, active, sequence.loop_active,
                           sequence.id);
}

}  // namespace glowmere::engine
