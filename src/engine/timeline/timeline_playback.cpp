#include "engine/timeline/timeline_playback.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "engine/event_names.hpp"
#include "engine/frame_pacer.hpp"
#include "engine/render_loop_state.hpp"
#include "engine/script_budget.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "engine/timeline/timeline_evaluation.hpp"
#include "engine/timeline/timeline_events.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "engine/timeline/timeline_registry.hpp"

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

// 0 for an empty sequence, else no further than its end.
void clamp_position(TimelineState& tl) {
    const std::uint64_t duration = tl.sequence->duration_ms;
    tl.position_ms = duration == 0 ? 0 : std::min(tl.position_ms, duration);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}

// Advances the position by the whole milliseconds since the playback clock
// and moves the clock by exactly that much, so the rest counts next time.
void advance_position(TimelineState& tl, platform::TimePoint now) {
    if (!tl.playback_clock) {
        tl.playback_clock = now;
        return;
    }
    if (now < *tl.playback_clock) {
        tl.playback_clock = now;
        return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *tl.playback_clock);
    const auto ms = static_cast<std::uint64_t>(elapsed.count());
    tl.position_ms = saturating_add(tl.position_ms, ms);
    *tl.playback_clock += elapsed;
}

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

TimelineFrameInputs live_frame_inputs(const RenderLoopState& state, const std::optional<audio::AudioLevels>& audio,
                                      std::size_t led_count) {
    const auto& tl = state.timeline;
    TimelineFrameInputs in;
    in.sequence = tl.sequence ? &*tl.sequence : nullptr;
    in.registry = tl.registry ? &tl.registry->effects : nullptr;
    in.overrides = &tl.segment_overrides;
    in.fixtures = &state.fixtures;
    in.layout = state.canvas_layout ? &*state.canvas_layout : nullptr;
    in.led_count = led_count;
    in.frame_index = state.frame_counter;
    in.delta = kSegmentTimeStep;
    in.audio = &audio;
    in.script_budget = script_render_budget(state.target_fps);
    return in;
}

}  // namespace

void handle_set_sequence(RenderLoopState& state, SetSequence&& message) {
    auto& tl = state.timeline;
    state.slots.stop_all_slots(*state.shell);
    tl.sequence = std::move(message.sequence);
    tl.registry = std::move(message.registry);
    tl.clear_segment_cache();
    tl.segment_overrides.clear();
    if (tl.sequence) clamp_position(tl);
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
    tl.clear_segment_cache();
}

void handle_set_sequence_position(RenderLoopState& state, const SetSequencePosition& message) {
    auto& tl = state.timeline;
    tl.position_ms = tl.loaded() ? std::min(message.position_ms, tl.sequence->duration_ms) : 0;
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

void handle_set_sequence_loop(RenderLoopState& state, const SetSequenceLoop& message) {
    if (state.timeline.loaded()) state.timeline.sequence->loop_active = message.loop_active;
}

void handle_set_sequence_crossfade(RenderLoopState& state, const SetSequenceCrossfade& message) {
    // Stored unchecked: a length not below the duration simply has no effect.
    if (state.timeline.loaded()) state.timeline.sequence->loop_crossfade_ms = message.crossfade_ms;
}

void handle_get_playback_snapshot(RenderLoopState& state, GetPlaybackSnapshot&& message) {
    const auto& tl = state.timeline;
    PlaybackSnapshot snapshot;
    if (tl.loaded()) {
        for (const SequenceSegment* segment : collect_active_segments(tl.sequence->segments, tl.position_ms))
            snapshot.active_segment_ids.push_back(segment->id);
        snapshot.sequence = make_opaque_box<Sequence>(clone_sequence(*tl.sequence));
    }
    snapshot.position_ms = tl.position_ms;
    snapshot.state = tl.playback_state;
    reply_quietly(message.reply, std::move(snapshot));
}

void handle_edit_sequence(RenderLoopState& state, EditSequence&& message) {
    // No edit: the reply is dropped unanswered and the requester sees that.
    if (!message.edit) return;
    auto& tl = state.timeline;
    SequenceEdit& edit = *message.edit;

    if (edit.creates_sequence()) {
        auto registry = new_timeline_registry();
        state.slots.clear();  // no "effekt-gestoppt" here
        tl.sequence = make_opaque_box<Sequence>(create_sequence(std::move(std::get<CreateSequence>(edit.edit))));
        tl.registry = std::move(registry);
        tl.segment_overrides.clear();
        tl.position_ms = 0;
    } else if (!tl.loaded()) {
        reply_quietly(message.reply, SequenceEditReply(util::Err(kNoSequenceLoaded)));
        return;
    } else if (auto applied = apply_sequence_edit(*tl.sequence, std::move(edit)); !applied) {
        reply_quietly(message.reply, std::move(applied));
        return;
    }

    clamp_position(tl);
    tl.clear_segment_cache();
    platform::emit_quietly(*state.shell, events::kSequenceReplaced, sequence_replaced_payload(*tl.sequence));
    reply_quietly(message.reply, SequenceEditReply(util::Ok()));
}

void tick_sequence(RenderLoopState& state) {
    auto& tl = state.timeline;
    if (!tl.loaded()) return;
    state.refresh_audio_snapshot();
    Sequence& sequence = *tl.sequence;

    std::uint64_t t = 0;
    bool playing = false;
    if (tl.playback_state != PlaybackState::Running || tl.preview_override) {
        t = tl.preview_override ? std::min(*tl.preview_override, sequence.duration_ms) : tl.position_ms;
        playing = tl.playback_state != PlaybackState::Stopped;
    } else {
        advance_position(tl, state.clock->now());
        if (sequence.duration_ms == 0) {
            stop_at(tl, 0);
        } else {
            const std::uint64_t loop_end = sequence.duration_ms - effective_crossfade(sequence);
            playing = true;
            if (tl.position_ms >= loop_end) {
                if (sequence.loop_active) {
                    tl.position_ms %= loop_end;
                } else {
                    stop_at(tl, sequence.duration_ms);
                    playing = false;
                }
            }
            t = tl.position_ms;
        }
    }

    // A rendered frame blanks its pixels itself (as part of its first layer).
    if (!playing && !tl.preview_override && !tl.seek) {
        std::fill(state.pixels.begin(), state.pixels.end(), effects::kBlankPixel);
        return;
    }

    const TimelineFrameInputs in = live_frame_inputs(state, state.audio_snapshot, state.led_count);
    const TimelineFrameWork work{&tl.segment_cache, &tl.scratch, &state.canvas_scratch};
    // A previewed moment shows the sequence at that time alone.
    if (tl.preview_override) engine::render_timeline_frame(in, work, t, state.pixels);
    else render_crossfaded_timeline_frame(in, work, t, state.pixels, tl.crossfade_buffer);
}

void render_timeline_frame(RenderLoopState& state, std::uint64_t t, const std::optional<audio::AudioLevels>& audio,
                           std::span<effects::LinRgba> frame, std::size_t led_count) {
    auto& tl = state.timeline;
    const TimelineFrameWork work{&tl.segment_cache, &tl.scratch, &state.canvas_scratch};
    render_timeline_frame(live_frame_inputs(state, audio, led_count), work, t, frame);
}

void emit_sequence_state(RenderLoopState& state) {
    auto& tl = state.timeline;
    if (!tl.loaded()) return;
    const Sequence& sequence = *tl.sequence;
    auto& active = tl.scratch.active;
    collect_active_segments_into(sequence.segments, tl.position_ms, active);
    std::string payload;
    sequence_state_payload(payload, tl.position_ms, sequence.duration_ms, tl.playback_state, active,
                           sequence.loop_active, sequence.id);
    platform::emit_quietly(*state.shell, events::kSequenceState, std::move(payload));
}

}  // namespace glowmere::engine
