#pragma once

// The timeline model: a sequence of effect segments on tracks, with fades,
// blend modes, keyframed parameter automation, markers, a loop with crossfade
// and a soundtrack. Plain values that own everything they hold; copying a
// Sequence is a deep copy.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/effect_registry.hpp"
#include "effects/parameter_value.hpp"

namespace glowmere::engine {

// Curves of fades and keyframe interpolation.
enum class Easing : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, EaseInCubic, EaseOutCubic, EaseInOutCubic };

// How a segment's layer combines with the layers below it.
enum class BlendMode : std::uint8_t { Normal, Additive, Multiply, Screen, Overlay, Maximum, Minimum };

// How the way from a keyframe to the next is shaped (JSON names lower case).
enum class KeyframeInterp : std::uint8_t { Easing, Bezier };

enum class MarkerKind : std::uint8_t { Cue, Section, LoopStart, LoopEnd };

// JSON names, indexed by the enumerations' values.
inline constexpr std::array<std::string_view, 7> kEasingNames = {
    "Linear", "EaseIn", "EaseOut", "EaseInOut", "EaseInCubic", "EaseOutCubic", "EaseInOutCubic"};
inline constexpr std::array<std::string_view, 7> kBlendModeNames = {"Normal",  "Additive", "Multiply", "Screen",
                                                                    "Overlay", "Maximum",  "Minimum"};
inline constexpr std::array<std::string_view, 2> kKeyframeInterpNames = {"easing", "bezier"};
inline constexpr std::array<std::string_view, 4> kMarkerKindNames = {"Cue", "Section", "LoopStart", "LoopEnd"};

constexpr std::string_view easing_name(Easing e) { return kEasingNames[static_cast<std::size_t>(e)]; }
constexpr std::string_view blend_mode_name(BlendMode m) { return kBlendModeNames[static_cast<std::size_t>(m)]; }
constexpr std::string_view keyframe_interp_name(KeyframeInterp i) {
    return kKeyframeInterpNames[static_cast<std::size_t>(i)];
}
constexpr std::string_view marker_kind_name(MarkerKind k) { return kMarkerKindNames[static_cast<std::size_t>(k)]; }

// A Bézier control point in the unit square of one keyframe interval.
struct Tangent {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Tangent&, const Tangent&) = default;
};

struct Keyframe {
    std::uint64_t time_ms = 0;  // from the segment's start
    effects::ParameterValue value;
    Easing easing = Easing::Linear;        // towards the next keyframe
    std::optional<KeyframeInterp> interp;  // absent counts as Easing
    std::optional<Tangent> out_tangent;    // first control point towards the next keyframe
    std::optional<Tangent> in_tangent;     // second control point, relative to (1, 1)
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

struct ParameterAutomation {
    std::string parameter_id;
    std::vector<Keyframe> keyframes;  // evaluation expects ascending time_ms
    friend bool operator==(const ParameterAutomation&, const ParameterAutomation&) = default;
};

struct SegmentTransition {
    std::uint64_t fade_in_ms = 0;
    std::uint64_t fade_out_ms = 0;
    Easing fade_in_easing = Easing::Linear;
    Easing fade_out_easing = Easing::Linear;
    friend bool operator==(const SegmentTransition&, const SegmentTransition&) = default;
};

using FixtureIdList = std::vector<std::string>;

// One effect placed on a track, active from start_ms (inclusive) to end_ms
// (exclusive). Nothing across members is guaranteed (start may exceed end).
struct SequenceSegment {
    std::string id;
    std::string label;
    effects::EffectDefinition effect_definition;
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::uint32_t track = 0;  // a Track's index; lower numbers lie on top
    BlendMode blend_mode = BlendMode::Normal;
    double opacity = 1.0;  // not clamped
    SegmentTransition transition;
    effects::ParameterMap parameter;
    std::vector<ParameterAutomation> automations;
    std::string color;
    std::optional<FixtureIdList> target_fixture_ids;
    std::optional<std::uint64_t> loop_dauer_ms;
    std::optional<std::string> track_id;
    friend bool operator==(const SequenceSegment&, const SequenceSegment&) = default;
};

struct Track {
    std::string id;
    std::uint32_t index = 0;
    std::string name;
    std::string color;
    bool mute = false;
    bool solo = false;
    bool lock = false;
    bool expanded = false;
    std::optional<std::uint32_t> height_override;
    FixtureIdList target_fixture_ids;
    friend bool operator==(const Track&, const Track&) = default;
};

struct SequenceMarker {
    std::string id;
    std::uint64_t time_ms = 0;
    std::string label;
    std::string color;
    MarkerKind kind = MarkerKind::Cue;
    friend bool operator==(const SequenceMarker&, const SequenceMarker&) = default;
};

struct Soundtrack {
    std::string path;
    std::string name;
    std::uint64_t offset_ms = 0;
    std::uint64_t duration_ms = 0;
    bool muted = false;
    friend bool operator==(const Soundtrack&, const Soundtrack&) = default;
};

struct Sequence {
    std::string id;
    std::string label;
    std::uint64_t duration_ms = 0;
    std::optional<double> bpm;
    std::vector<SequenceSegment> segments;
    bool loop_active = false;
    std::uint64_t loop_crossfade_ms = 0;  // 0 is off
    std::vector<Track> tracks;
    std::vector<SequenceMarker> markers;
    std::optional<Soundtrack> soundtrack;
    friend bool operator==(const Sequence&, const Sequence&) = default;
};

// The colour of a new track, and of a new segment given none.
inline constexpr std::string_view kDefaultTimelineColor = "#6366f1";

// A segment opacity as an edit stores it: raised to 0, then lowered to 1;
// NaN counts as 0.
inline double clamp_segment_opacity(double opacity) { return opacity > 0.0 ? (opacity < 1.0 ? opacity : 1.0) : 0.0; }

// A deep copy; the receiver owns it and shares nothing with the source.
inline Sequence clone_sequence(const Sequence& sequence) { return sequence; }

// The one track of a new sequence: a fresh random id, index 0, "Track 1",
// colour kDefaultTimelineColor, all flags off, no height override, no fixtures.
Track default_track();

// The registry from which the timeline instantiates segment effects; it
// arrives with SetSequence or is built by the CreateSequence edit.
struct TimelineEffectRegistry {
    effects::EffectRegistry effects;
};

}  // namespace glowmere::engine
