#pragma once

// The sixteen small changes the render thread can make to the loaded
// sequence in place, and how each is applied. One edit either succeeds or
// fails with its German reply text and leaves the sequence exactly as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "effects/parameter_value.hpp"
#include "engine/timeline/sequence.hpp"
#include "util/result.hpp"

namespace glowmere::engine {

// An absent optional field leaves the edited field unchanged.
struct CreateSequence {
    std::string id;
    std::string label;
    std::uint64_t duration_ms = 0;
    std::optional<double> bpm;
};
struct UpdateSequenceMeta {
    std::optional<std::string> label;
    std::optional<std::uint64_t> duration_ms;
    std::optional<double> bpm;
    std::optional<bool> loop_active;
    std::optional<std::uint64_t> loop_crossfade_ms;
};
struct AddTrack {
    Track track;  // its index is set by the edit
};
struct RemoveTrack {
    std::string track_id;
};
struct UpdateTrack {
    std::string track_id;
    std::optional<std::string> name;
    std::optional<std::string> color;
    std::optional<bool> mute;
    std::optional<bool> solo;
    std::optional<bool> lock;
    std::optional<FixtureIdList> target_fixture_ids;
};
struct AddSegment {
    SequenceSegment segment;
};
struct RemoveSegment {
    std::string segment_id;
};
struct MoveSegment {
    std::string segment_id;
    std::optional<std::uint64_t> start_ms;
    std::optional<std::uint64_t> end_ms;
    std::optional<std::string> track_id;
};
struct UpdateSegment {
    std::string segment_id;
    std::optional<std::string> label;
    std::optional<std::string> color;
    std::optional<double> opacity;
    std::optional<BlendMode> blend_mode;
    std::optional<std::uint64_t> loop_dauer_ms;       // 0 removes the loop length
    std::optional<FixtureIdList> target_fixture_ids;  // empty removes the own targets
};
struct SetSegmentStaticParameter {
    std::string segment_id;
    std::string parameter_id;
    effects::ParameterValue value;
};
struct SetSegmentTransition {
    std::string segment_id;
    std::optional<std::uint64_t> fade_in_ms;
    std::optional<std::uint64_t> fade_out_ms;
    std::optional<Easing> fade_in_easing;
    std::optional<Easing> fade_out_easing;
};
struct AddKeyframe {
    std::string segment_id;
    std::string parameter_id;
    Keyframe keyframe;
};
struct RemoveKeyframe {
    std::string segment_id;
    std::string parameter_id;
    std::uint64_t time_ms = 0;
};
struct ClearAutomation {
    std::string segment_id;
    std::string parameter_id;
};
struct AddMarker {
    SequenceMarker marker;
};
struct RemoveMarker {
    std::string marker_id;
};

struct SequenceEdit {
    using Variant =
        std::variant<CreateSequence, UpdateSequenceMeta, AddTrack, RemoveTrack, UpdateTrack, AddSegment, RemoveSegment,
                     MoveSegment, UpdateSegment, SetSegmentStaticParameter, SetSegmentTransition, AddKeyframe,
                     RemoveKeyframe, ClearAutomation, AddMarker, RemoveMarker>;
    Variant edit;

    template <class E>
    requires std::is_constructible_v<Variant, E&&> SequenceEdit(E&& e) : edit(std::forward<E>(e)) {}

    bool creates_sequence() const { return std::holds_alternative<CreateSequence>(edit); }
};

inline constexpr const char* kNoSequenceLoaded = "Keine Sequenz geladen. Zuerst create_sequence aufrufen.";

// A new sequence with only the default track, no segments, markers or
// soundtrack, loop off and no crossfade.
Sequence create_sequence(CreateSequence&& edit);

// The first segment with `segment_id`, or "Segment '<id>' nicht gefunden".
util::Result<SequenceSegment*> find_segment_mut(std::vector<SequenceSegment>& segments, const std::string& segment_id);

// Applies one edit; CreateSequence replaces the whole sequence. Success, or
// the failure text with the sequence unchanged.
util::Status apply_sequence_edit(Sequence& sequence, SequenceEdit&& edit);

}  // namespace glowmere::engine
