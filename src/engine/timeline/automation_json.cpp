// Readers and writers of keyframes and parameter automations.

#include "engine/timeline/automation_json.hpp"

#include <string>
#include <utility>

#include "effects/parameter_value_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::engine {
namespace {

using json::field;
using json::Presence;

// On an error from visit_parameter_value, out keeps its old value; it is assigned once the whole
// value has been read.
json::Status read_parameter_value(const json::Value& v, effects::ParameterValue& out) {
    auto value = effects::visit_parameter_value(v);
    if (!value) return util::Err(std::move(value).error());
    out = std::move(value).value();
    return json::ok();
}

// Tree counterpart of write_tangent. Both must put x before y, because the Tangent reader takes
// the two numbers by position.
json::Value tangent_value(const Tangent& t) {
    json::Value pair = json::Value::array();
    pair.push_back(json::Value::floating(t.x));
    pair.push_back(json::Value::floating(t.y));
    return pair;
}

void write_tangent(json::Writer& w, const Tangent& t) {
    // Indented arrays put each number on its own line, like every other array.
    w.begin_array().f64(t.x).f64(t.y).end_array();
}

}  // namespace

// Built on the first call and shared by later ones, so the returned reference stays valid between
// calls. The members marked Optional are the ones serialize_keyframe may leave out, so its output
// can be read back; a member added here needs its counterpart in serialize_keyframe and
// keyframe_to_json_value.
const json::RecordTable<Keyframe>& record_table(json::TypeTag<Keyframe>) {
    static const json::RecordTable<Keyframe> table{
        "Keyframe",
        {
            field("time_ms", &Keyframe::time_ms),
            json::custom_field<Keyframe>(
                "value", Presence::Required,
                [](const json::Value& x, Keyframe& k) { return read_parameter_value(x, k.value); })
                .holds<effects::ParameterValue>(),
            field("easing", &Keyframe::easing),
            field("interp", &Keyframe::interp, Presence::Optional),
            field("out_tangent", &Keyframe::out_tangent, Presence::Optional),
            field("in_tangent", &Keyframe::in_tangent, Presence::Optional),
        }};
    return table;
}

const json::RecordTable<ParameterAutomation>& record_table(json::TypeTag<ParameterAutomation>) {
    static const json::RecordTable<ParameterAutomation> table{
        "ParameterAutomation",
        {
            field("parameter_id", &ParameterAutomation::parameter_id),
            field("keyframes", &ParameterAutomation::keyframes),
        }};
    return table;
}

std::string json_type_text(json::TypeTag<Tangent>) { return "`[x, y]` (two f64)"; }

json::Status read_value(const json::Value& v, Easing& out) { return json::read_enum(v, out, kEasingNames); }

json::Status read_value(const json::Value& v, KeyframeInterp& out) {
    return json::read_enum(v, out, kKeyframeInterpNames);
}

// Checks follow reading order: a short array is reported at its end, then the two numbers are
// read, and a surplus element is reported last, at its own start. So [0.1] fails with length 1,
// while [0.1, "a", 3] fails on "a" and not on the 3. The local t keeps out unchanged on failure.
json::Status read_value(const json::Value& v, Tangent& out) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, "a tuple of size 2"));
    const json::Items items = v.items();
    if (items.size() < 2)
        return json::fail("invalid length " + std::to_string(items.size()) + ", expected a tuple of size 2", v.end());
    Tangent t;
    GLOWMERE_JSON_TRY(json::read_value(items[0], t.x));
    GLOWMERE_JSON_TRY(json::read_value(items[1], t.y));
    if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
    out = t;
    return json::ok();
}

// Reads into a fresh Keyframe, so nothing out held before can mix with what is read, and a failed
// read leaves out as it was.
json::Status read_value(const json::Value& v, Keyframe& out) {
    Keyframe keyframe;
    GLOWMERE_JSON_TRY(json::read_record(v, keyframe, record_table(json::type_tag<Keyframe>)));
    out = std::move(keyframe);
    return json::ok();
}

json::Status read_value(const json::Value& v, ParameterAutomation& out) {
    ParameterAutomation automation;
    GLOWMERE_JSON_TRY(json::read_record(v, automation, record_table(json::type_tag<ParameterAutomation>)));
    out = std::move(automation);
    return json::ok();
}

json::Result<std::vector<ParameterAutomation>> deserialize_automations(const json::Value& value) {
    std::vector<ParameterAutomation> list;
    GLOWMERE_JSON_TRY(json::read_value(value, list));
    return list;
}

// The text is parsed into a tree and handed to the overload above, so both entry points apply the
// same rules. A syntax error returns before any automation is read.
json::Result<std::vector<ParameterAutomation>> deserialize_automations(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(std::move(tree).error());
    return deserialize_automations(*tree);
}

void serialize_keyframe(json::Writer& w, const Keyframe& keyframe) {
    w.begin_object();
    w.member("time_ms", keyframe.time_ms);
    w.key("value");
    effects::serialize_parameter_value_pretty(w, keyframe.value);
    w.member("easing", easing_name(keyframe.easing));
    if (keyframe.interp) w.member("interp", keyframe_interp_name(*keyframe.interp));
    // The key is written inside the condition together with its value; moved outside, an absent
    // tangent would leave a key with no value after it.
    if (keyframe.out_tangent) {
        w.key("out_tangent");
        write_tangent(w, *keyframe.out_tangent);
    }
    if (keyframe.in_tangent) {
        w.key("in_tangent");
        write_tangent(w, *keyframe.in_tangent);
    }
    w.end_object();
}

// An empty span gives an empty array, and an automation without keyframes still gets a "keyframes"
// member holding an empty array. Keyframes go out in stored order, because evaluation depends on
// that order and nothing here sorts.
void serialize_automations(json::Writer& w, std::span<const ParameterAutomation> automations) {
    w.begin_array();
    for (const auto& automation : automations) {
        w.begin_object();
        w.member("parameter_id", automation.parameter_id);
        w.key("keyframes").begin_array();
        for (const auto& keyframe : automation.keyframes) serialize_keyframe(w, keyframe);
        w.end_array();
        w.end_object();
    }
    w.end_array();
}

// The name comes from easing_name, as in serialize_keyframe, so the written and the in-memory form
// spell an easing alike.
void easing_to_json_value(json::Value& object, std::string key, Easing easing) {
    object.set(std::move(key), json::Value::string(std::string(easing_name(easing))));
}

// Tree twin of serialize_keyframe: an absent optional is not set at all, so the two functions must
// change together. time_ms goes in as an unsigned integer, which spares large times the rounding
// of a double.
json::Value keyframe_to_json_value(const Keyframe& keyframe) {
    json::Value object = json::Value::object();
    object.set("time_ms", json::Value::unsigned_integer(keyframe.time_ms));
    object.set("value", effects::parameter_value_to_json_value(keyframe.value));
    easing_to_json_value(object, "easing", keyframe.easing);
    if (keyframe.interp) object.set("interp", json::Value::string(std::string(keyframe_interp_name(*keyframe.interp))));
    if (keyframe.out_tangent) object.set("out_tangent", tangent_value(*keyframe.out_tangent));
    if (keyframe.in_tangent) object.set("in_tangent", tangent_value(*keyframe.in_tangent));
    return object;
}

json::Value automations_to_json_value(std::span<const ParameterAutomation> automations) {
    json::Value list = json::Value::array();
    for (const auto& automation : automations) {
        json::Value object = json::Value::object();
        object.set("parameter_id", json::Value::string(automation.parameter_id));
        // Declared inside the loop so that each automation starts with an empty array; the array
        // is moved into its object below and must not be used after that.
        json::Value keyframes = json::Value::array();
        for (const auto& keyframe : automation.keyframes) keyframes.push_back(keyframe_to_json_value(keyframe));
        object.set("keyframes", std::move(keyframes));
        list.push_back(std::move(object));
    }
    return list;
}

}  // namespace glowmere::engine
