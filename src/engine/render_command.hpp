#pragma once

// The closed set of messages of the render queue. Every change to live
// playback and every query of it reaches the render thread as one of these,
// except the master brightness, which travels beside the queue as a latest
// value (render_queue.hpp).
// A message owns its whole payload; queries carry a one-shot reply
// (ReplySender, reply_sender.hpp): a requester that stopped waiting simply
// never reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "audio/audio_levels.hpp"
#include "effects/effect_instance.hpp"
#include "effects/parameter_value.hpp"
#include "engine/live_slot_gate.hpp"
#include "engine/output/output_config.hpp"
#include "engine/reply_sender.hpp"
#include "engine/timeline/opaque_box.hpp"
#include "engine/timeline/playback_state.hpp"
#include "platform/shell.hpp"
#include "util/result.hpp"

namespace glowmere::engine {

// Timeline values are defined by the timeline model; the queue only moves them.
struct Sequence;
struct SequenceEdit;
// The registry from which segment effects are made; arrives with SetSequence.
struct TimelineEffectRegistry;

using FixtureIds = std::vector<std::string>;

// One running live slot as reported by GetActiveEffects (copies).
struct ActiveEffectInfo {
    std::string slot_id;
    std::string effect_id;
    std::optional<FixtureIds> target_fixture_ids;  // absent = all fixtures
    effects::ParameterMap parameter;
};

// The answer to GetPlaybackSnapshot. `sequence` is a deep copy (null when
// none is loaded), made once and never changed, so every reader that shares
// one answer reads the same copy.
struct PlaybackSnapshot {
    std::shared_ptr<const Sequence> sequence;
    std::vector<std::string> active_segment_ids;
    std::uint64_t position_ms = 0;
    PlaybackState state = PlaybackState::Stopped;
};

// The answer to GetPlaybackStatus: what the status readers use of the
// snapshot, without the copy of the sequence.
struct PlaybackStatusSnapshot {
    bool has_sequence = false;
    std::uint64_t duration_ms = 0;  // 0 without a sequence
    bool loop_active = false;       // false without a sequence
    std::vector<std::string> active_segment_ids;
    std::uint64_t position_ms = 0;
    PlaybackState state = PlaybackState::Stopped;
};

// Outcome of one timeline edit: success, or the failure text.
using SequenceEditReply = util::Status;

struct StartEffect {
    std::string slot_id;
    std::string effect_id;
    std::optional<FixtureIds> target_fixture_ids;
    effects::EffectInstancePtr instance;
    effects::ParameterMap parameter;
    SlotTicket ticket;  // counts against the slot cap until the slot is stored
};
struct StopEffect {
    std::optional<std::string> slot_id;  // absent = every slot
};
struct UpdateTargetFixtures {
    std::string slot_id;
    std::optional<FixtureIds> target_fixture_ids;
};
struct SetParameter {
    std::string slot_id;
    std::string parameter_id;
    effects::ParameterValue value;
};
struct Shutdown {};
struct GetActiveEffects {
    ReplySender<std::vector<ActiveEffectInfo>> reply;
};
struct SetSequence {
    OpaqueBox<Sequence> sequence = empty_opaque_box<Sequence>();
    OpaqueBox<TimelineEffectRegistry> registry = empty_opaque_box<TimelineEffectRegistry>();
};
struct PlaySequence {};
struct PauseSequence {};
struct StopSequence {};
struct SetSequencePosition {
    std::uint64_t position_ms = 0;
};
struct SetPreviewOverride {
    std::optional<std::uint64_t> position_ms;  // absent clears the override
};
struct SetSegmentParameter {
    std::string segment_id;
    std::string parameter_id;
    effects::ParameterValue value;
};
struct SetSequenceLoop {
    bool loop_active = false;
};
struct SetSequenceCrossfade {
    std::uint64_t crossfade_ms = 0;
};
struct GetPlaybackSnapshot {
    ReplySender<PlaybackSnapshot> reply;
};
struct GetPlaybackStatus {
    ReplySender<PlaybackStatusSnapshot> reply;
};
struct EditSequence {
    OpaqueBox<SequenceEdit> edit = empty_opaque_box<SequenceEdit>();
    ReplySender<SequenceEditReply> reply;
};
struct ApplyDeviceConfig {
    OutputConfig config;
};
struct SetDmxMonitor {
    std::optional<std::size_t> index;  // absent switches the monitor off
};
struct SetPreviewChannel {
    std::optional<platform::ChannelId> channel;  // absent unsubscribes
};
struct SetPreviewInterval {
    std::optional<std::uint8_t> frames;  // absent = automatic
};
struct SetTargetFps {
    std::uint32_t fps = 60;
};
struct SetAudioSource {
    audio::SharedAudioLevels source;  // null detaches
};

using RenderCommand =
    std::variant<StartEffect, StopEffect, UpdateTargetFixtures, SetParameter, Shutdown, GetActiveEffects, SetSequence,
                 PlaySequence, PauseSequence, StopSequence, SetSequencePosition, SetPreviewOverride,
                 SetSegmentParameter, SetSequenceLoop, SetSequenceCrossfade, GetPlaybackSnapshot, EditSequence,
                 ApplyDeviceConfig, SetDmxMonitor, SetPreviewChannel, SetPreviewInterval, SetTargetFps, SetAudioSource,
                 GetPlaybackStatus>;

}  // namespace glowmere::engine
