// General reader of parameter values and maps in stored documents.
#include <utility>

#include "effects/parameter_definition_json.hpp"
#include "effects/parameter_value_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::effects {

namespace {

// A name's position is the index visit_parameter_value switches on. The order must therefore match
// the case numbers there and the data array in describe_parameter_value.
constexpr std::string_view kVariantNames[] = {"Integer",      "Float", "Boolean", "Color",
                                              "ColorPalette", "Enum",  "Point2D", "Curve"};

json::Status read_point(const json::Value& v, Point2D& out) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, "a tuple of size 2"));
    const json::Items items = v.items();
    if (items.size() < 2) {
        return json::fail("invalid length " + std::to_string(items.size()) + ", expected a tuple of size 2", v.end());
    }
    // Filled locally and copied at the end, so a failure halfway leaves the caller's point
    // unchanged.
    Point2D point;
    GLOWMERE_JSON_TRY(json::read_value(items[0], point.x));
    GLOWMERE_JSON_TRY(json::read_value(items[1], point.y));
    // Surplus elements are reported only after both coordinates have been read: ["a", 1, 2] fails
    // on the "a", while [0, 1, 2] fails here, at the position of the 2.
    if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
    out = point;
    return json::ok();
}

json::Status read_lin_rgba(const json::Value& v, LinRgba& out) {
    const auto& table = record_table(json::type_tag<LinRgba>);
    // Starting from the table's initial colour means that a field read_record does not write keeps
    // its value from there, such as 0.5 for ct.
    LinRgba color = table.initial;
    GLOWMERE_JSON_TRY(json::read_record(v, color, table));
    out = color;
    return json::ok();
}

// Element reader for palettes. The table it passes on leads back to read_lin_rgba for the nested
// colour, so a stop's colour follows the same rules as a single Color value.
json::Status read_color_stop(const json::Value& v, ColorStop& out) {
    ColorStop stop;
    GLOWMERE_JSON_TRY(json::read_record(v, stop, record_table(json::type_tag<ColorStop>)));
    out = std::move(stop);
    return json::ok();
}

// T decides both how the JSON is read and which alternative of ParameterValue is built, so it has
// to be the alternative's own type.
template <class T>
json::Result<ParameterValue> read_as(const json::Value& v) {
    T x{};
    GLOWMERE_JSON_TRY(json::read_value(v, x));
    return ParameterValue(std::move(x));
}

}  // namespace

// The function-local static is built once, on the first call, and the returned reference stays
// valid until the program ends. The last argument is the colour read_lin_rgba starts from.
const json::RecordTable<LinRgba>& record_table(json::TypeTag<LinRgba>) {
    static const json::RecordTable<LinRgba> table{"LinRgba",
                                                  {
                                                      json::field("r", &LinRgba::r),
                                                      json::field("g", &LinRgba::g),
                                                      json::field("b", &LinRgba::b),
                                                      json::field("a", &LinRgba::a),
                                                      json::field("w", &LinRgba::w, json::Presence::Default),
                                                      json::field("ct", &LinRgba::ct, json::Presence::Default),
                                                  },
                                                  LinRgba{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}};
    return table;
}

// The colour is a custom field so that it goes through read_lin_rgba and starts from the LinRgba
// table's initial values instead of those a ColorStop is constructed with.
const json::RecordTable<ColorStop>& record_table(json::TypeTag<ColorStop>) {
    static const json::RecordTable<ColorStop> table{
        "ColorStop",
        {
            json::field("position", &ColorStop::position),
            json::custom_field<ColorStop>("color", json::Presence::Required,
                                          [](const json::Value& c, ColorStop& s) { return read_lin_rgba(c, s.color); })
                .holds<LinRgba>(),
        }};
    return table;
}

json::VariantDescription describe_parameter_value() {
    // The data of each kind, in kVariantNames order (the reader's switch).
    const std::string data[] = {json::type_text<std::int64_t>(), json::type_text<double>(),
                                json::type_text<bool>(),         json::type_text<LinRgba>(),
                                json::type_text<ColorPalette>(), json::type_text<std::string>(),
                                json::type_text<Point2D>(),      json::type_text<Curve>()};
    // Stops the build when a kind is added to only one of the two arrays. It compares their
    // lengths, not their order.
    static_assert(std::size(kVariantNames) == std::size(data));
    json::VariantDescription out{
        "ParameterValue", "an object with one key, the kind, whose value is the data: `{\"Float\": 0.5}`", {}};
    for (std::size_t i = 0; i < std::size(data); ++i) out.variants.push_back({std::string(kVariantNames[i]), data[i]});
    return out;
}

std::string json_type_text(json::TypeTag<ParameterValue>) { return json::record_link("ParameterValue"); }

// Works in two stages: read_variant turns the key into an index into kVariantNames, then the
// switch reads the content as the type belonging to that index. {"Float": 0.5} gives index 1 and
// is read as a double.
json::Result<ParameterValue> visit_parameter_value(const json::Value& value) {
    auto variant = json::read_variant(value, kVariantNames);
    if (!variant) return util::Err(std::move(variant).error());
    auto data = json::expect_newtype_variant(*variant);
    if (!data) return util::Err(std::move(data).error());
    const json::Value& content = **data;
    switch (variant->index) {
        case 0: return read_as<std::int64_t>(content);
        case 1: return read_as<double>(content);
        case 2: return read_as<bool>(content);
        case 3: {
            LinRgba color;
            GLOWMERE_JSON_TRY(read_lin_rgba(content, color));
            return ParameterValue(color);
        }
        case 4: {
            ColorPalette stops;
            // read_list applies read_color_stop to the elements, and a failure leaves the function
            // before a ParameterValue is built from a partly filled palette.
            GLOWMERE_JSON_TRY(json::read_list(content, stops, read_color_stop));
            return ParameterValue(std::move(stops));
        }
        case 5: {
            std::string text;
            GLOWMERE_JSON_TRY(json::read_value(content, text));
            // Wrapped by hand, because the alternative to be stored is EnumValue and not a plain
            // string.
            return ParameterValue(EnumValue{std::move(text)});
        }
        case 6: {
            Point2D point;
            GLOWMERE_JSON_TRY(read_point(content, point));
            return ParameterValue(point);
        }
        // Stands for index 7, Curve. A further name in kVariantNames would also land here and be
        // read as a list of points until it gets its own case.
        default: {
            Curve points;
            GLOWMERE_JSON_TRY(json::read_list(content, points, read_point));
            return ParameterValue(std::move(points));
        }
    }
}

json::Result<ParameterMap> deserialize_parameter_map(const json::Value& value) {
    if (!value.is_object()) return util::Err(json::invalid_type(value, "a map"));
    ParameterMap map;
    // Duplicates are all parsed here, unlike in read_parameter_value_object: a bad value fails the
    // whole map even if a later member with the same id would have replaced it.
    for (const json::Member& member : value.members()) {
        auto parsed = visit_parameter_value(member.value);
        if (!parsed) return util::Err(std::move(parsed).error());
        insert_parameter_value(map, member.key.str(), std::move(parsed).value());
    }
    return map;
}

util::Result<ParameterValue> parse_parameter_value_document(std::string_view text) {
    auto tree = json::parse(text);
    // Syntax faults from this step and faults of shape from the next one both leave as plain text,
    // so the caller cannot tell them apart by type.
    if (!tree) return util::Err(tree.error().to_string());
    auto value = visit_parameter_value(*tree);
    if (!value) return util::Err(value.error().to_string());
    return std::move(value).value();
}

util::Result<ParameterMap> parse_parameter_map(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(tree.error().to_string());
    auto map = deserialize_parameter_map(*tree);
    if (!map) return util::Err(map.error().to_string());
    return std::move(map).value();
}

}  // namespace glowmere::effects
