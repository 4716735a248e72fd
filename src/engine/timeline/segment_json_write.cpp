// Writers of timeline segments: the indented document form and the
// generic-value form.

#include <string>

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "engine/timeline/automation_json.hpp"
#include "engine/timeline/segment_json.hpp"

namespace glowmere::engine {
namespace {

// The name functions return views, while json::Value::string is given a std::string, so the
// characters are copied here.
json::Value string_value(std::string_view s) { return json::Value::string(std::string(s)); }

// An empty list becomes an empty array, not null; null is what segment_to_json_value writes for an
// absent list.
json::Value id_list_value(const FixtureIdList& ids) {
    json::Value list = json::Value::array();
    for (const auto& id : ids) list.push_back(json::Value::string(id));
    return list;
}

}  // namespace

// Writes one complete object and no key. serialize_segment therefore calls it right after
// key("transition"), and the object becomes that key's value.
void serialize_segment_transition(json::Writer& w, const SegmentTransition& transition) {
    w.begin_object()
        .member("fade_in_ms", transition.fade_in_ms)
        .member("fade_out_ms", transition.fade_out_ms)
        .member("fade_in_easing", easing_name(transition.fade_in_easing))
        .member("fade_out_easing", easing_name(transition.fade_out_easing))
        .end_object();
}

// The document's key order is the order of these calls. After each bare key() exactly one value
// must follow before the next key, which is why every nested serializer stands directly below its
// key. The names must stay in step with record_table, or the reader cannot find the field again.
void serialize_segment(json::Writer& w, const SequenceSegment& segment) {
    w.begin_object();
    w.member("id", segment.id).member("label", segment.label);
    w.key("effect_definition");
    effects::serialize_effect_definition_pretty(w, segment.effect_definition);
    w.member("start_ms", segment.start_ms).member("end_ms", segment.end_ms).member("track", segment.track);
    w.member("blend_mode", blend_mode_name(segment.blend_mode));
    // The opacity goes out as held, without clamping: a segment that carries 1.5 is written with
    // 1.5.
    w.key("opacity").f64(segment.opacity);
    w.key("transition");
    serialize_segment_transition(w, segment.transition);
    w.key("parameter");
    effects::serialize_parameter_map(w, segment.parameter);
    w.key("automations");
    serialize_automations(w, segment.automations);
    w.member("color", segment.color);
    w.member("target_fixture_ids", segment.target_fixture_ids);
    w.member("loop_dauer_ms", segment.loop_dauer_ms);
    w.member("track_id", segment.track_id);
    w.end_object();
}

// Builds the same four keys as serialize_segment_transition, as a value in memory instead of
// writer output.
json::Value segment_transition_to_json_value(const SegmentTransition& transition) {
    json::Value object = json::Value::object();
    object.set("fade_in_ms", json::Value::unsigned_integer(transition.fade_in_ms));
    object.set("fade_out_ms", json::Value::unsigned_integer(transition.fade_out_ms));
    // The easing helper gets the object and the key and does the setting itself, unlike the
    // neighbouring calls that produce a value for set().
    easing_to_json_value(object, "fade_in_easing", transition.fade_in_easing);
    easing_to_json_value(object, "fade_out_easing", transition.fade_out_easing);
    return object;
}

// Sets the same fifteen keys in the same order as serialize_segment; a change to one form belongs
// in the other too.
json::Value segment_to_json_value(const SequenceSegment& segment) {
    json::Value object = json::Value::object();
    object.set("id", json::Value::string(segment.id));
    object.set("label", json::Value::string(segment.label));
    object.set("effect_definition", effects::effect_definition_to_json_value(segment.effect_definition));
    object.set("start_ms", json::Value::unsigned_integer(segment.start_ms));
    object.set("end_ms", json::Value::unsigned_integer(segment.end_ms));
    object.set("track", json::Value::unsigned_integer(segment.track));
    object.set("blend_mode", string_value(blend_mode_name(segment.blend_mode)));
    object.set("opacity", json::Value::floating(segment.opacity));
    object.set("transition", segment_transition_to_json_value(segment.transition));
    object.set("parameter", effects::parameter_map_to_json_value(segment.parameter));
    object.set("automations", automations_to_json_value(segment.automations));
    object.set("color", json::Value::string(segment.color));
    // Absent and empty stay apart here: no list gives null, an empty list gives [].
    // segment_targets treats both alike, but operator== does not, so merging them would change a
    // segment on its way through JSON.
    object.set("target_fixture_ids",
               segment.target_fixture_ids ? id_list_value(*segment.target_fixture_ids) : json::Value::null());
    // A stored 0 is written as 0 and only an absent length as null, although segment_local_ms
    // loops for neither.
    object.set("loop_dauer_ms",
               segment.loop_dauer_ms ? json::Value::unsigned_integer(*segment.loop_dauer_ms) : json::Value::null());
    object.set("track_id", segment.track_id ? json::Value::string(*segment.track_id) : json::Value::null());
    return object;
}

// The array keeps the order of the span, and an empty span gives an empty array.
json::Value segments_to_json_value(std::span<const SequenceSegment> segments) {
    json::Value list = json::Value::array();
    for (const auto& segment : segments) list.push_back(segment_to_json_value(segment));
    return list;
}

}  // namespace glowmere::engine
