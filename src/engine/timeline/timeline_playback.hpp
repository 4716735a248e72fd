#pragma once

// The render thread's handling of the timeline commands (load, transport,
// preview position, loop, crossfade, segment overrides, snapshot, edits) and
// its per-frame timeline step with the "sequence-state" event.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/audio_levels.hpp"
#include "effects/lin_rgba.hpp"
#include "engine/render_command.hpp"

namespace glowmere::engine {

struct RenderLoopState;

void handle_set_sequence(RenderLoopState& state, SetSequence&& message);
void handle_play_sequence(RenderLoopState& state);
void handle_pause_sequence(RenderLoopState& state);
void handle_stop_sequence(RenderLoopState& state);
void handle_set_sequence_position(RenderLoopState& state, const SetSequencePosition& message);
void handle_set_preview_override(RenderLoopState& state, const SetPreviewOverride& message);
void handle_set_segment_parameter(RenderLoopState& state, SetSegmentParameter&& message);
void handle_set_sequence_loop(RenderLoopState& state, const SetSequenceLoop& message);
void handle_set_sequence_crossfade(RenderLoopState& state, const SetSequenceCrossfade& message);
void handle_get_playback_snapshot(RenderLoopState& state, GetPlaybackSnapshot&& message);
// Applies the edit, and after a success clamps the position, empties the
// segment cache and emits "sequence-replaced" before it replies.
void handle_edit_sequence(RenderLoopState& state, EditSequence&& message);

// The timeline step of a frame that takes the timeline path: advances the
// position (end of sequence, loop wrap), renders the frame buffer, and mixes
// in the sequence's tail during a loop crossfade.
void tick_sequence(RenderLoopState& state);

// The render loop's timeline frame at t: its loaded sequence, registry,
// overrides, fixture index and canvas, its frame counter, the segment time step.
void render_timeline_frame(RenderLoopState& state, std::uint64_t t, const std::optional<audio::AudioLevels>& audio,
                           std::span<effects::LinRgba> frame, std::size_t led_count);

// "sequence-state", once per frame while a sequence is loaded.
void emit_sequence_state(RenderLoopState& state);

}  // namespace glowmere::engine
