/*
 * Reads one tagged value in two steps: the outer object is reduced to its single distinct key, and
 * that key selects a parse function from a table of kinds. The same table supplies the names
 * listed when a kind is unknown and the variants of the record description, so a new row reaches
 * all three uses. The parse functions check the JSON type of the content themselves and return
 * either the finished ParameterValue or a German error text.
 */
#include "effects/parameter_value_parser.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glowmere::effects {

namespace {

using util::Err;

// The argument was parsed into a JSON value whose objects hold each key once
// (a later duplicate wins), so members are counted and looked up that way.
const json::Value* find_last(const json::Value& object, std::string_view key) {
    // The scan does not stop at the first match, because the last one has to win; null remains
    // when the key is absent.
    const json::Value* found = nullptr;
    for (const json::Member& m : object.members()) {
        if (m.key == key) found = &m.value;
    }
    return found;
}

// Compares each key with those already seen, so the cost grows with the square of the member
// count. {"Float": 1, "Float": 2} counts as 1, {"Float": 1, "Enum": "x"} as 2.
std::size_t distinct_key_count(json::Members members) {
    std::vector<std::string_view> seen;
    for (const json::Member& m : members) {
        bool known = false;
        for (std::string_view key : seen) known = known || key == m.key;
        if (!known) seen.push_back(m.key);
    }
    return seen.size();
}

util::Result<ParameterValue> parse_color(const json::Value& v) {
    if (!v.is_object()) return Err("Color muss ein Objekt mit r, g, b, a sein");
    double channels[4] = {};
    static constexpr const char* kRequired[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i) {
        const json::Value* channel = find_last(v, kRequired[i]);
        if (channel == nullptr || !channel->is_number()) {
            return Err(std::string("Color: '") + kRequired[i] + "' fehlt oder ist keine Zahl");
        }
        channels[i] = channel->as_f64();
    }
    // Unlike the four required channels, a w or ct of the wrong type is no error: "w": "x" gives
    // 0.0 just as a missing w does.
    auto number_or = [&v](std::string_view key, double fallback) {
        const json::Value* n = find_last(v, key);
        return n != nullptr && n->is_number() ? n->as_f64() : fallback;
    };
    const double w = number_or("w", 0.0);
    const double ct = number_or("ct", 0.5);
    // The channels are narrowed to float without a range check, so 1.5 or -1 passes through
    // unclamped.
    return ParameterValue(LinRgba{static_cast<float>(channels[0]), static_cast<float>(channels[1]),
                                  static_cast<float>(channels[2]), static_cast<float>(channels[3]),
                                  static_cast<float>(w), static_cast<float>(ct)});
}

util::Result<ParameterValue> parse_point(const json::Value& v) {
    if (!v.is_array()) return Err("Point2D-Wert muss ein Array mit [x, y] sein");
    const json::Items items = v.items();
    // The exact size is settled first, since the lines below index both elements.
    if (items.size() != 2) return Err("Point2D-Wert muss genau 2 Elemente haben");
    if (!items[0].is_number()) return Err("Point2D: x-Wert muss eine Zahl sein");
    if (!items[1].is_number()) return Err("Point2D: y-Wert muss eine Zahl sein");
    return ParameterValue(Point2D{items[0].as_f64(), items[1].as_f64()});
}

util::Result<ParameterValue> parse_integer(const json::Value& content) {
    // as_i64 gives an optional, so an integer it has no value for ends in the same error as
    // content that is no integer.
    auto i = content.is_integer() ? content.as_i64() : std::nullopt;
    if (!i) return Err("Integer-Wert muss eine Ganzzahl sein");
    return ParameterValue(*i);
}

util::Result<ParameterValue> parse_float(const json::Value& content) {
    // Whole numbers pass too: {"Float": 2} is stored as the double 2.0, not as an integer.
    if (!content.is_number()) return Err("Float-Wert muss eine Zahl sein");
    return ParameterValue(content.as_f64());
}

util::Result<ParameterValue> parse_boolean(const json::Value& content) {
    if (!content.is_bool()) return Err("Boolean-Wert muss ein Boolean sein");
    return ParameterValue(content.as_bool());
}

util::Result<ParameterValue> parse_enum(const json::Value& content) {
    if (!content.is_string()) return Err("Enum-Wert muss ein String sein");
    // The text is taken over as it is; whether it names an option of some effect is not checked
    // here.
    return ParameterValue(EnumValue{std::string(content.as_string())});
}

// One row of the kind table. The parse function receives the content under the key, not the outer
// object.
struct TaggedKind {
    std::string_view name;
    std::string_view data;  // for the record reference
    util::Result<ParameterValue> (*parse)(const json::Value&);
};

// The kinds a tagged value may name, in the order the refusal lists them.
constexpr TaggedKind kTaggedKinds[] = {
    {"Integer", "integer (i64)", parse_integer},
    {"Float", "number (f64)", parse_float},
    {"Boolean", "bool", parse_boolean},
    {"Color", "object `{r, g, b, a}` of numbers, `w` (0 when absent) and `ct` (0.5 when absent) optional", parse_color},
    {"Enum", "string", parse_enum},
    {"Point2D", "[x, y]: array of exactly 2 numbers", parse_point},
};

std::string tagged_kind_names() {
    std::string out;
    for (const auto& kind : kTaggedKinds) out.append(out.empty() ? "" : ", ").append(kind.name);
    return out;
}

}  // namespace

util::Result<ParameterValue> parse_parameter_value(const json::Value& value) {
    if (!value.is_object()) return Err("Parameterwert muss ein JSON-Objekt sein");
    const std::size_t count = distinct_key_count(value.members());
    if (count != 1) {
        return Err("Parameterwert muss genau einen Schluessel haben, hat aber " + std::to_string(count));
    }
    // With exactly one distinct key the member list is not empty and all its members share that
    // key, so the last member is the one that wins.
    const std::string_view key = value.members().back().key;
    const json::Value& content = value.members().back().value;
    for (const auto& kind : kTaggedKinds)
        if (key == kind.name) return kind.parse(content);
    // Names are compared exactly, so "float" ends here, and so do "ColorPalette" and "Curve",
    // which the table does not hold.
    return Err("Unbekannter Parameterwert-Typ: '" + std::string(key) + "'. Erlaubt: " + tagged_kind_names());
}

std::string json_type_text(json::TypeTag<TaggedParameterValue>) { return json::record_link("TaggedParameterValue"); }

json::VariantDescription describe_tagged_parameter_value() {
    json::VariantDescription out{"TaggedParameterValue",
                                 "an object with exactly one key, the kind, whose value is the data: "
                                 "`{\"Float\": 3.0}`, `{\"Color\": {\"r\": 1.0, \"g\": 0.5, \"b\": 0.0, \"a\": 1.0}}`",
                                 {}};
    for (const auto& kind : kTaggedKinds) out.variants.push_back({std::string(kind.name), std::string(kind.data)});
    return out;
}

}  // namespace glowmere::effects
