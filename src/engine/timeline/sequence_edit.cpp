/*
 * Applies one edit to a Sequence in place. apply_sequence_edit visits the edit, and overload
 * resolution picks the apply_edit for the kind it holds; that step looks up what the edit names by
 * id, then changes it. Lookups and checks come before the first change, so an edit that returns an
 * error leaves the sequence as it was. The steps move strings, lists and keyframes out of the
 * edit, so it must not be applied a second time.
 */
#include "engine/timeline/sequence_edit.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace glowmere::engine {
namespace {

util::ErrValue<std::string> track_not_found(const std::string& id) {
    return util::Err("Track '" + id + "' nicht gefunden");
}
util::ErrValue<std::string> segment_not_found(const std::string& id) {
    return util::Err("Segment '" + id + "' nicht gefunden");
}
util::ErrValue<std::string> automation_not_found(const std::string& id) {
    return util::Err("Automation '" + id + "' nicht gefunden");
}

// The first track with the id wins; nullptr when there is none. The pointer is into the vector, so
// adding or erasing tracks makes it invalid.
Track* find_track(Sequence& sequence, const std::string& track_id) {
    for (auto& track : sequence.tracks)
        if (track.id == track_id) return &track;
    return nullptr;
}

// The pointer is into the segment's automations and does not survive a push_back that reallocates;
// see AddKeyframe.
ParameterAutomation* find_automation(SequenceSegment& segment, const std::string& parameter_id) {
    for (auto& automation : segment.automations)
        if (automation.parameter_id == parameter_id) return &automation;
    return nullptr;
}

// The duration grows to the latest segment end; it never shrinks here.
void extend_duration(Sequence& sequence) {
    // A sequence of 9000 ms with a segment ending at 12000 becomes 12000 long; moving that segment
    // back to end at 5000 leaves it at 12000.
    for (const auto& segment : sequence.segments) sequence.duration_ms = std::max(sequence.duration_ms, segment.end_ms);
}

// An absent value means "leave as is". An edit therefore cannot clear a field through this helper;
// UpdateSegment has its own branches where clearing is possible.
template <class T>
void assign_if(T& field, std::optional<T>&& value) {
    if (value) field = std::move(*value);
}

// Compares times only, so with a stable sort, entries of equal time keep the order they had.
bool by_time(const auto& a, const auto& b) { return a.time_ms < b.time_ms; }

// Returns util::Status itself, which lets a lambda that ends in `return ok();` deduce that type.
util::Status ok() { return util::Ok(); }

}  // namespace

// The id comes from the edit and is not generated here, unlike that of the default track. Segments
// and markers start empty, and the loop is off.
Sequence create_sequence(CreateSequence&& edit) {
    Sequence sequence;
    sequence.id = std::move(edit.id);
    sequence.label = std::move(edit.label);
    sequence.duration_ms = edit.duration_ms;
    sequence.bpm = edit.bpm;
    sequence.tracks.push_back(default_track());
    return sequence;
}

// On success the pointer is into `segments`, and stays valid only until that vector grows or loses
// an element.
util::Result<SequenceSegment*> find_segment_mut(std::vector<SequenceSegment>& segments, const std::string& segment_id) {
    for (auto& segment : segments)
        if (segment.id == segment_id) return &segment;
    return segment_not_found(segment_id);
}

namespace {

// Runs `change` on the segment with `id`, or fails with "Segment '<id>' nicht gefunden".
util::Status with_segment(Sequence& sequence, const std::string& id, auto&& change) {
    // `change` runs only when the segment exists, and its status is passed on. It must not add or
    // remove segments, since it works on a reference into the vector.
    auto segment = find_segment_mut(sequence.segments, id);
    if (!segment) return util::Err(std::move(segment).error());
    return change(**segment);
}

// One step per edit.

util::Status apply_edit(Sequence& sequence, CreateSequence& e) {
    // The whole sequence is replaced, so segments, tracks, markers and soundtrack of the former
    // one are gone.
    sequence = create_sequence(std::move(e));
    return ok();
}

util::Status apply_edit(Sequence& sequence, UpdateSequenceMeta& e) {
    assign_if(sequence.label, std::move(e.label));
    assign_if(sequence.duration_ms, std::move(e.duration_ms));
    if (e.bpm) sequence.bpm = *e.bpm;
    assign_if(sequence.loop_active, std::move(e.loop_active));
    assign_if(sequence.loop_crossfade_ms, std::move(e.loop_crossfade_ms));
    // Checked after both values are assigned, and also when only the duration changed: with a
    // crossfade of 2000, a new duration of 1500 turns the crossfade off.
    if (sequence.loop_crossfade_ms >= sequence.duration_ms) sequence.loop_crossfade_ms = 0;
    return ok();
}

util::Status apply_edit(Sequence& sequence, AddTrack& e) {
    // The index that came with the edit is overwritten by the number of tracks before the
    // insertion, so the first track gets 0.
    e.track.index = static_cast<std::uint32_t>(sequence.tracks.size());
    sequence.tracks.push_back(std::move(e.track));
    return ok();
}

// The track's segments go with it.
util::Status apply_edit(Sequence& sequence, RemoveTrack& e) {
    const auto removed = std::erase_if(sequence.tracks, [&](const Track& t) { return t.id == e.track_id; });
    if (removed == 0) return track_not_found(e.track_id);
    // Matches by track_id only; a segment that names its track just by number stays. An unknown
    // track id has already returned, so no segment is lost for it.
    std::erase_if(sequence.segments, [&](const SequenceSegment& s) { return s.track_id && *s.track_id == e.track_id; });
    return ok();
}

util::Status apply_edit(Sequence& sequence, UpdateTrack& e) {
    Track* track = find_track(sequence, e.track_id);
    if (!track) return track_not_found(e.track_id);
    assign_if(track->name, std::move(e.name));
    assign_if(track->color, std::move(e.color));
    assign_if(track->mute, std::move(e.mute));
    assign_if(track->solo, std::move(e.solo));
    assign_if(track->lock, std::move(e.lock));
    // An empty list is stored as it is, unlike in UpdateSegment; track_targets then passes over
    // this track.
    assign_if(track->target_fixture_ids, std::move(e.target_fixture_ids));
    return ok();
}

util::Status apply_edit(Sequence& sequence, AddSegment& e) {
    // The segment's track number is taken from the track found, so that id and number agree
    // whatever the edit carried. Without a track_id the given number stands.
    if (e.segment.track_id) {
        const Track* track = find_track(sequence, *e.segment.track_id);
        if (!track) return track_not_found(*e.segment.track_id);
        e.segment.track = track->index;
    }
    sequence.segments.push_back(std::move(e.segment));
    // Must follow the push_back, so that the new segment's end counts.
    extend_duration(sequence);
    return ok();
}

// Every segment with the id is removed. The duration is left alone, even if the latest segment
// went.
util::Status apply_edit(Sequence& sequence, RemoveSegment& e) {
    const auto removed =
        std::erase_if(sequence.segments, [&](const SequenceSegment& s) { return s.id == e.segment_id; });
    if (removed == 0) return segment_not_found(e.segment_id);
    return ok();
}

// The target track is checked before the segment, the times after both.
util::Status apply_edit(Sequence& sequence, MoveSegment& e) {
    const Track* track = nullptr;
    if (e.track_id) {
        track = find_track(sequence, *e.track_id);
        if (!track) return track_not_found(*e.track_id);
    }
    auto found = find_segment_mut(sequence.segments, e.segment_id);
    if (!found) return util::Err(std::move(found).error());
    SequenceSegment& segment = **found;
    // A time the edit omits is taken from the segment, and the check is made on the resulting
    // pair. For a segment from 1000 to 3000, start_ms 4000 alone is refused, while 4000 with
    // end_ms 6000 is accepted. Equal times pass.
    const std::uint64_t start = e.start_ms.value_or(segment.start_ms);
    const std::uint64_t end = e.end_ms.value_or(segment.end_ms);
    if (end < start) return util::Err("end_ms darf nicht vor start_ms liegen");
    segment.start_ms = start;
    segment.end_ms = end;
    // The edit's track_id is moved out only here, after the lookup and all checks. Id and number
    // are set together, as in AddSegment.
    if (track) {
        segment.track_id = std::move(*e.track_id);
        segment.track = track->index;
    }
    extend_duration(sequence);
    return ok();
}

util::Status apply_edit(Sequence& sequence, UpdateSegment& e) {
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) {
        assign_if(s.label, std::move(e.label));
        // An opacity of 1.7 is stored as 1 and -0.2 as 0.
        if (e.opacity) s.opacity = clamp_segment_opacity(*e.opacity);
        assign_if(s.blend_mode, std::move(e.blend_mode));
        assign_if(s.color, std::move(e.color));
        // Three cases: an absent list changes nothing, an empty one removes the segment's own
        // targets so that segment_targets falls back to the track, and any other replaces them.
        if (e.target_fixture_ids) {
            if (e.target_fixture_ids->empty()) s.target_fixture_ids.reset();
            else s.target_fixture_ids = std::move(*e.target_fixture_ids);
        }
        // Here 0 stands for "no loop" and clears the length; absent leaves it alone.
        if (e.loop_dauer_ms) {
            if (*e.loop_dauer_ms == 0) s.loop_dauer_ms.reset();
            else s.loop_dauer_ms = *e.loop_dauer_ms;
        }
        return ok();
    });
}

// Only the static parameter map is touched; an automation of the same parameter keeps its
// keyframes.
util::Status apply_edit(Sequence& sequence, SetSegmentStaticParameter& e) {
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) {
        effects::insert_parameter_value(s.parameter, std::move(e.parameter_id), std::move(e.value));
        return ok();
    });
}

util::Status apply_edit(Sequence& sequence, SetSegmentTransition& e) {
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) {
        assign_if(s.transition.fade_in_ms, std::move(e.fade_in_ms));
        assign_if(s.transition.fade_out_ms, std::move(e.fade_out_ms));
        assign_if(s.transition.fade_in_easing, std::move(e.fade_in_easing));
        assign_if(s.transition.fade_out_easing, std::move(e.fade_out_easing));
        return ok();
    });
}

// A keyframe at the same time is replaced; the keys stay in time order.
util::Status apply_edit(Sequence& sequence, AddKeyframe& e) {
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) {
        ParameterAutomation* automation = find_automation(s, e.parameter_id);
        if (!automation) {
            s.automations.push_back(ParameterAutomation{e.parameter_id, {}});
            // The pointer is taken after the push_back, since growing the vector may have moved
            // the automations.
            automation = &s.automations.back();
        }
        auto& keys = automation->keyframes;
        const std::uint64_t time = e.keyframe.time_ms;
        // The old key must go before the new one is added; the other way round, the new key would
        // be erased with it.
        std::erase_if(keys, [&](const Keyframe& k) { return k.time_ms == time; });
        keys.push_back(std::move(e.keyframe));
        // Evaluation expects ascending times: adding 500 to keys at 0 and 1000 gives 0, 500, 1000.
        if (keys.size() >= 2) std::stable_sort(keys.begin(), keys.end(), by_time<Keyframe, Keyframe>);
        return ok();
    });
}

util::Status apply_edit(Sequence& sequence, RemoveKeyframe& e) {
    // The return type is spelled out because the lambda returns both an error value and a Status,
    // from which none could be deduced.
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) -> util::Status {
        ParameterAutomation* automation = find_automation(s, e.parameter_id);
        if (!automation) return automation_not_found(e.parameter_id);
        // Removing the last keyframe leaves the automation in place with an empty list;
        // ClearAutomation is what removes the automation itself.
        const auto removed =
            std::erase_if(automation->keyframes, [&](const Keyframe& k) { return k.time_ms == e.time_ms; });
        if (removed == 0) return util::Err("Kein Keyframe bei " + std::to_string(e.time_ms) + "ms");
        return ok();
    });
}

util::Status apply_edit(Sequence& sequence, ClearAutomation& e) {
    return with_segment(sequence, e.segment_id, [&](SequenceSegment& s) -> util::Status {
        const auto removed = std::erase_if(
            s.automations, [&](const ParameterAutomation& a) { return a.parameter_id == e.parameter_id; });
        if (removed == 0) return automation_not_found(e.parameter_id);
        return ok();
    });
}

// Markers at the same time are all kept, unlike keyframes, and the stable sort puts the newly
// added one after the others.
util::Status apply_edit(Sequence& sequence, AddMarker& e) {
    sequence.markers.push_back(std::move(e.marker));
    if (sequence.markers.size() >= 2)
        std::stable_sort(sequence.markers.begin(), sequence.markers.end(), by_time<SequenceMarker, SequenceMarker>);
    return ok();
}

util::Status apply_edit(Sequence& sequence, RemoveMarker& e) {
    const auto removed = std::erase_if(sequence.markers, [&](const SequenceMarker& m) { return m.id == e.marker_id; });
    if (removed == 0) return util::Err("Marker '" + e.marker_id + "' nicht gefunden");
    return ok();
}

}  // namespace

util::Status apply_sequence_edit(Sequence& sequence, SequenceEdit&& edit) {
    // The visitor receives each alternative as an lvalue, which is why the steps take a non-const
    // reference and move from it. A new kind of edit does not compile until it has an apply_edit
    // overload.
    return std::visit([&](auto& e) { return apply_edit(sequence, e); }, edit.edit);
}

}  // namespace glowmere::engine
