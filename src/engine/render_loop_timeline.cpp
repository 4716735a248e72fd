/*
 * Runs the render thread's timeline commands against the shared RenderLoopState, then the timeline
 * part of each frame. Commands that take over the output also stop the live slots, under a
 * condition that differs per command. Snapshot requests are parked in state.snapshot_readers and
 * answered together later, while status and edit requests are answered inside their handler. With
 * a sequence loaded, a tick steps the position and fills state.pixels, and the state event reports
 * the same timeline.
 */
#include "engine/render_loop_timeline.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/event_names.hpp"
#include "engine/render_loop_state.hpp"
#include "engine/script_budget.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_events.hpp"
#include "engine/timeline/timeline_playback.hpp"

namespace glowmere::engine {
namespace {

template <class T>
void reply_quietly(ReplySender<T>& reply, T value) {
    try {
        reply.set_value(std::move(value));
    } catch (...) {
        // The requester is gone or the reply was used: dropped without a report.
    }
}

// The ids of the segments active at the playback position, in layer order.
std::vector<std::string> active_segment_ids(const TimelineState& tl) {
    // Needs a loaded sequence, since tl.sequence is dereferenced without a check; both callers
    // test loaded() first. The ids are copied out, so the result outlives the segment pointers.
    std::vector<std::string> ids;
    for (const SequenceSegment* segment : collect_active_segments(tl.sequence->segments, tl.position_ms))
        ids.push_back(segment->id);
    return ids;
}

// The rule opposite to yield_to_live_effect: a sequence that is loaded,
// played or sought takes the output from the live effects, so every live slot
// stops, each with "effekt-gestoppt".
void yield_to_sequence(RenderLoopState& state) { state.slots.stop_all_slots(*state.shell); }

// A created sequence takes the output the same way, but its slots go without
// "effekt-gestoppt": the edit's one event is "sequence-replaced".
void yield_to_created_sequence(RenderLoopState& state) { state.slots.clear(); }

}  // namespace

void handle_set_sequence(RenderLoopState& state, SetSequence&& message) {
    yield_to_sequence(state);
    load_sequence(state.timeline, std::move(message.sequence), std::move(message.registry));
}

void handle_play_sequence(RenderLoopState& state) {
    // The live slots stop only when play_sequence reports success; otherwise the effects keep
    // running.
    if (play_sequence(state.timeline, *state.clock)) yield_to_sequence(state);
}

void handle_set_sequence_position(RenderLoopState& state, const SetSequencePosition& message) {
    seek_sequence(state.timeline, message.position_ms, *state.clock);
    // Checked after the seek: with no sequence loaded there is nothing to take the output, so the
    // live effects stay.
    if (state.timeline.loaded()) yield_to_sequence(state);
}

void handle_set_segment_parameter(RenderLoopState& state, SetSegmentParameter&& message) {
    // The override is stored under the segment id without consulting the loaded sequence.
    effects::insert_parameter_value(state.timeline.segment_overrides[message.segment_id],
                                    std::move(message.parameter_id), std::move(message.value));
}

void handle_get_playback_snapshot(RenderLoopState& state, GetPlaybackSnapshot&& message) {
    state.snapshot_readers.push_back(std::move(message.reply));
}

void answer_snapshot_readers(RenderLoopState& state) {
    // Without readers the frame skips the sequence clone below.
    if (state.snapshot_readers.empty()) return;
    const auto& tl = state.timeline;
    PlaybackSnapshot snapshot;
    // With nothing loaded, the ids stay empty and the sequence pointer null, but position and
    // state are still reported.
    if (tl.loaded()) {
        snapshot.active_segment_ids = active_segment_ids(tl);
        snapshot.sequence = std::make_shared<const Sequence>(clone_sequence(*tl.sequence));
    }
    snapshot.position_ms = tl.position_ms;
    snapshot.state = tl.playback_state;
    // Each reader gets its own copy of the snapshot, and all copies share the one cloned Sequence.
    for (auto& reply : state.snapshot_readers) reply_quietly(reply, snapshot);
    state.snapshot_readers.clear();
}

void handle_get_playback_status(RenderLoopState& state, GetPlaybackStatus&& message) {
    const auto& tl = state.timeline;
    PlaybackStatusSnapshot status;
    if (tl.loaded()) {
        status.has_sequence = true;
        status.duration_ms = tl.sequence->duration_ms;
        status.loop_active = tl.sequence->loop_active;
        status.active_segment_ids = active_segment_ids(tl);
    }
    status.position_ms = tl.position_ms;
    status.state = tl.playback_state;
    reply_quietly(message.reply, std::move(status));
}

void handle_edit_sequence(RenderLoopState& state, EditSequence&& message) {
    // No edit: the reply is dropped unanswered and the requester sees that.
    if (!message.edit) return;
    // Must come before the edit is moved from on the next step. The slots are therefore cleared
    // whether or not the edit then succeeds.
    if (message.edit->creates_sequence()) yield_to_created_sequence(state);
    auto applied = edit_sequence(state.timeline, std::move(*message.edit));
    // The payload is built from the sequence now in the timeline, and `applied` is moved away only
    // afterwards, in the reply.
    if (applied) {
        platform::emit_quietly(*state.shell, events::kSequenceReplaced,
                               sequence_replaced_payload(*state.timeline.sequence));
    }
    reply_quietly(message.reply, std::move(applied));
}

TimelineFrameInputs timeline_frame_inputs(const RenderLoopState& state) {
    TimelineFrameInputs in = playback_frame_inputs(state.timeline);
    // The inputs hold pointers into `state`, so they must not outlive it or be kept across changes
    // to it; a missing canvas layout becomes null.
    in.fixtures = &state.fixtures;
    in.layout = state.canvas_layout ? &*state.canvas_layout : nullptr;
    in.led_count = state.led_count;
    in.frame_index = state.frame_counter;
    in.delta = kSegmentTimeStep;
    in.audio = &state.audio_snapshot;
    // At 60 fps this gives 4000 / 60 = 66 ms; at 120 fps the 33 ms are raised to the 50 ms floor.
    in.script_budget = script_render_budget(state.target_fps);
    return in;
}

void tick_sequence(RenderLoopState& state) {
    auto& tl = state.timeline;
    if (!tl.loaded()) return;
    state.refresh_audio_snapshot();
    const auto t = step_playback(tl, *state.clock);
    // No time to render: the pixels are blanked, or the previous frame's colours would remain in
    // the buffer.
    if (!t) {
        std::fill(state.pixels.begin(), state.pixels.end(), effects::kBlankPixel);
        return;
    }
    render_playback_frame(tl, timeline_frame_inputs(state), state.canvas_scratch, *t, state.pixels);
}

void emit_sequence_state(RenderLoopState& state) {
    if (!state.timeline.loaded()) return;
    std::string payload;
    write_sequence_state(state.timeline, payload);
    platform::emit_quietly(*state.shell, events::kSequenceState, std::move(payload));
}

}  // namespace glowmere::engine
