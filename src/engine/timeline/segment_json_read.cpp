// Readers of timeline segments and their transitions.

#include <utility>

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "engine/timeline/automation_json.hpp"
#include "engine/timeline/segment_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::engine {
namespace {

using json::custom_field;
using json::field;
using json::Presence;

// A failed definition returns before the assignment, so the segment's own definition is untouched
// and the nested reader's error passes up unchanged.
json::Status read_effect_definition(const json::Value& v, SequenceSegment& s) {
    auto definition = effects::deserialize_effect_definition(v);
    if (!definition) return util::Err(std::move(definition).error());
    s.effect_definition = std::move(definition).value();
    return json::ok();
}

// Works like read_effect_definition: the map is moved into the segment only once the whole of it
// has been read.
json::Status read_parameter_map(const json::Value& v, SequenceSegment& s) {
    auto map = effects::deserialize_parameter_map(v);
    if (!map) return util::Err(std::move(map).error());
    s.parameter = std::move(map).value();
    return json::ok();
}

// Text that does not parse ends here with the parser's error, and `read` is not called. The
// parameter type of `read` picks the json::Value overload of the function named by the caller; the
// string_view overload does not fit it.
template <class T>
json::Result<T> read_text_as(std::string_view text, json::Result<T> (*read)(const json::Value&)) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(std::move(tree).error());
    return read(*tree);
}

}  // namespace

// The table is a function-local static, so it is built on the first call and the returned
// reference stays valid for later readers. Its keys must match those that
// serialize_segment_transition and segment_transition_to_json_value write.
const json::RecordTable<SegmentTransition>& record_table(json::TypeTag<SegmentTransition>) {
    static const json::RecordTable<SegmentTransition> table{
        "SegmentTransition",
        {
            field("fade_in_ms", &SegmentTransition::fade_in_ms),
            field("fade_out_ms", &SegmentTransition::fade_out_ms),
            field("fade_in_easing", &SegmentTransition::fade_in_easing),
            field("fade_out_easing", &SegmentTransition::fade_out_easing),
        }};
    return table;
}

// Effect definition and parameter map go through the two functions above, since effects has its
// own deserializers for them. Both writers emit the key `effect_definition`; the
// `effekt_definition` spelling appears only here, on the reading side. A new member of
// SequenceSegment needs an entry here and a line in each writer, or it is lost on a round trip.
const json::RecordTable<SequenceSegment>& record_table(json::TypeTag<SequenceSegment>) {
    static const json::RecordTable<SequenceSegment> table{
        "SequenceSegment",
        {
            field("id", &SequenceSegment::id),
            field("label", &SequenceSegment::label),
            custom_field<SequenceSegment>("effect_definition", Presence::Required, read_effect_definition)
                .also("effekt_definition")
                .holds<effects::EffectDefinition>(),
            field("start_ms", &SequenceSegment::start_ms),
            field("end_ms", &SequenceSegment::end_ms),
            field("track", &SequenceSegment::track),
            field("blend_mode", &SequenceSegment::blend_mode),
            field("opacity", &SequenceSegment::opacity),
            field("transition", &SequenceSegment::transition),
            custom_field<SequenceSegment>("parameter", Presence::Required, read_parameter_map)
                .holds<effects::ParameterMap>(),
            field("automations", &SequenceSegment::automations),
            field("color", &SequenceSegment::color),
            field("target_fixture_ids", &SequenceSegment::target_fixture_ids, Presence::Optional),
            field("loop_dauer_ms", &SequenceSegment::loop_dauer_ms, Presence::Optional),
            field("track_id", &SequenceSegment::track_id, Presence::Optional),
        }};
    return table;
}

// kBlendModeNames is indexed by the enumerator's value, so the order of names and enumerators must
// stay the same: "Screen" is at index 3 because BlendMode::Screen is 3.
json::Status read_value(const json::Value& v, BlendMode& out) { return json::read_enum(v, out, kBlendModeNames); }

// Reads into a local first, so `out` changes only after the whole record was read.
json::Status read_value(const json::Value& v, SegmentTransition& out) {
    SegmentTransition transition;
    GLOWMERE_JSON_TRY(json::read_record(v, transition, record_table(json::type_tag<SegmentTransition>)));
    out = transition;
    return json::ok();
}

// Uses a local as the transition reader does: an error at a late field such as `color` leaves
// `out` with its former value instead of half a segment. The move spares a copy of the strings,
// lists and maps.
json::Status read_value(const json::Value& v, SequenceSegment& out) {
    SequenceSegment segment;
    GLOWMERE_JSON_TRY(json::read_record(v, segment, record_table(json::type_tag<SequenceSegment>)));
    out = std::move(segment);
    return json::ok();
}

// When reading fails, the partly filled list is dropped and only the error is returned.
json::Result<std::vector<SequenceSegment>> deserialize_segment_list(const json::Value& value) {
    std::vector<SequenceSegment> list;
    GLOWMERE_JSON_TRY(json::read_value(value, list));
    return list;
}

// Parses first, then runs the json::Value overload above, so both entry points accept the same
// lists.
json::Result<std::vector<SequenceSegment>> deserialize_segment_list(std::string_view text) {
    return read_text_as<std::vector<SequenceSegment>>(text, &deserialize_segment_list);
}

json::Result<SegmentTransition> deserialize_segment_transition(const json::Value& value) {
    SegmentTransition transition;
    GLOWMERE_JSON_TRY(read_value(value, transition));
    return transition;
}

json::Result<SegmentTransition> deserialize_segment_transition(std::string_view text) {
    return read_text_as<SegmentTransition>(text, &deserialize_segment_transition);
}

}  // namespace glowmere::engine
