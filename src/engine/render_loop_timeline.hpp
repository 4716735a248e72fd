#pragma once

// The render loop's side of the timeline: the timeline commands with what
// they mean for the live slots (loading, playing or seeking a sequence stops
// the live effects: yield_to_sequence, the rule opposite to
// yield_to_live_effect), their replies and events, and the timeline step of a
// frame with the "sequence-state" event.

#include "engine/render_command.hpp"
#include "engine/timeline/timeline_frame.hpp"

namespace glowmere::engine {

struct RenderLoopState;

void handle_set_sequence(RenderLoopState& state, SetSequence&& message);
void handle_play_sequence(RenderLoopState& state);
void handle_set_sequence_position(RenderLoopState& state, const SetSequencePosition& message);
void handle_set_segment_parameter(RenderLoopState& state, SetSegmentParameter&& message);
// A snapshot reader waits for the end of the frame's commands, when
// answer_snapshot_readers answers every reader of that frame from one copy of
// the sequence: however many ask, the sequence is copied at most once a frame.
void handle_get_playback_snapshot(RenderLoopState& state, GetPlaybackSnapshot&& message);
void answer_snapshot_readers(RenderLoopState& state);
// The status readers' answer: no copy of the sequence.
void handle_get_playback_status(RenderLoopState& state, GetPlaybackStatus&& message);
// Applies the edit, and after a success emits "sequence-replaced" before it
// replies. Creating a sequence releases the live slots without an event.
void handle_edit_sequence(RenderLoopState& state, EditSequence&& message);

// The loaded sequence with the loop's fixtures, canvas, frame counter, audio
// snapshot and script budget.
TimelineFrameInputs timeline_frame_inputs(const RenderLoopState& state);

// The timeline step of a frame that takes the timeline path: advances the
// position, then renders the frame or blanks it.
void tick_sequence(RenderLoopState& state);

// "sequence-state", once per frame while a sequence is loaded.
void emit_sequence_state(RenderLoopState& state);

}  // namespace glowmere::engine
