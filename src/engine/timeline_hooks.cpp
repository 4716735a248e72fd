#include "engine/timeline_hooks.hpp"

#include <algorithm>

#include "engine/render_loop_state.hpp"

namespace glowmere::engine {

void handle_set_sequence(RenderLoopState& state, SetSequence&& message) {
    auto& tl = state.timeline;
    state.slots.stop_all_slots(*state.shell);
    tl.sequence = std::move(message.sequence);
    tl.registry = std::move(message.registry);
    tl.segment_cache.clear();
    tl.segment_overrides.clear();
    // timeline hook: clamp position_ms to the new sequence's duration_ms
    // (0 when the duration is 0).
}

void handle_play_sequence(RenderLoopState& state) {
    auto& tl = state.timeline;
    if (!tl.loaded()) return;
    tl.playback_state = PlaybackState::Running;
    tl.playback_clock = state.clock->now();
    tl.seek = false;
    state.slots.stop_all_slots(*state.shell);
}

void handle_pause_sequence(RenderLoopState& state) {
    state.timeline.playback_state = PlaybackState::Paused;
    state.timeline.playback_clock.reset();
}

void handle_stop_sequence(RenderLoopState& state) {
    auto& tl = state.timeline;
    tl.playback_state = PlaybackState::Stopped;
    tl.position_ms = 0;
    tl.playback_clock.reset();
    tl.seek = false;
    tl.segment_cache.clear();
}

void handle_set_sequence_position(RenderLoopState& state, const SetSequencePosition& message) {
    auto& tl = state.timeline;
    // timeline hook: limit to the loaded sequence's duration_ms.
    tl.position_ms = tl.loaded() ? message.position_ms : 0;
    tl.seek = true;
    if (tl.loaded()) state.slots.stop_all_slots(*state.shell);
    if (tl.playback_state == PlaybackState::Running) tl.playback_clock = state.clock->now();
}

void handle_set_preview_override(RenderLoopState& state, const SetPreviewOverride& message) {
    state.timeline.preview_override = message.position_ms;
}

void handle_set_segment_parameter(RenderLoopState& state, SetSegmentParameter&& message) {
    effects::insert_parameter_value(state.timeline.segment_overrides[message.segment_id],
                                    std::move(message.parameter_id), std::move(message.value));
}

void handle_set_sequence_loop(RenderLoopState& state, const SetSequenceLoop&) {
    // timeline hook: with a loaded sequence, set its loop_active.
    (void)state;
}

void handle_set_sequence_crossfade(RenderLoopState& state, const SetSequenceCrossfade&) {
    // timeline hook: with a loaded sequence, set its loop_crossfade_ms (unchecked).
    (void)state;
}

void handle_get_playback_snapshot(RenderLoopState& state, GetPlaybackSnapshot&& message) {
    PlaybackSnapshot snapshot;
    // timeline hook: with a loaded sequence, a deep copy of it and the ids of
    // the segments active at the position, in layer order.
    snapshot.position_ms = state.timeline.position_ms;
    snapshot.state = state.timeline.playback_state;
    try {
        message.reply.set_value(std::move(snapshot));
    } catch (...) {
        // The requester is gone or the reply was used: dropped without a report.
    }
}

void handle_edit_sequence(RenderLoopState&, EditSequence&& message) {
    // timeline hook: apply the edit, clamp the position, empty the segment
    // cache and emit "sequence-replaced" on success.
    try {
        message.reply.set_value(util::Err("timeline edits are not available in this build"));
    } catch (...) {
    }
}

void tick_sequence(RenderLoopState& state) {
    state.refresh_audio_snapshot();
    // timeline hook: advance the position (loop, end, crossfade) and render
    // the active segments; until then the frame stays cleared.
    std::fill(state.pixels.begin(), state.pixels.end(), effects::kBlankPixel);
}

void emit_sequence_state(RenderLoopState&) {
    // timeline hook: emit "sequence-state" with the position, duration, state,
    // active segment ids, loop flag and sequence id.
}

}  // namespace glowmere::engine
