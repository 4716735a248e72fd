// General reader of parameter values and maps in stored documents.
#include <utility>

#include "effects/parameter_value_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::effects {

namespace {

constexpr std::string_view kVariantNames[] = {"Integer",      "Float", "Boolean", "Color",
                                              "ColorPalette", "Enum",  "Point2D", "Curve"};

json::Status read_point(const json::Value& v, Point2D& out) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, "a tuple of size 2"));
    const json::Items items = v.items();
    if (items.size() < 2) {
        return json::fail("invalid length " + std::to_string(items.size()) + ", expected a tuple of size 2", v.end());
    }
    Point2D point;
    GLOWMERE_JSON_TRY(json::read_value(items[0], point.x));
    GLOWMERE_JSON_TRY(json::read_value(items[1], point.y));
    if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
    out = point;
    return json::ok();
}

json::Status read_lin_rgba(const json::Value& v, LinRgba& out) {
    LinRgba color{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    GLOWMERE_JSON_TRY(json::read_record(v, "LinRgba", color,
                                        {
                                            json::field("r", &LinRgba::r),
                                            json::field("g", &LinRgba::g),
                                            json::field("b", &LinRgba::b),
                                            json::field("a", &LinRgba::a),
                                            json::field("w", &LinRgba::w, json::Presence::Default),
                                            json::field("ct", &LinRgba::ct, json::Presence::Default),
                                        }));
    out = color;
    return json::ok();
}

json::Status read_color_stop(const json::Value& v, ColorStop& out) {
    ColorStop stop;
    GLOWMERE_JSON_TRY(json::read_record(
        v, "ColorStop", stop,
        {
            json::field("position", &ColorStop::position),
            json::custom_field<ColorStop>("color", json::Presence::Required,
                                          [](const json::Value& c, ColorStop& s) { return read_lin_rgba(c, s.color); }),
        }));
    out = std::move(stop);
    return json::ok();
}

template <class T>
json::Result<ParameterValue> read_as(const json::Value& v) {
    T x{};
    GLOWMERE_JSON_TRY(json::read_value(v, x));
    return ParameterValue(std::move(x));
}

}  // namespace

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
            GLOWMERE_JSON_TRY(json::read_list(content, stops, read_color_stop));
            return ParameterValue(std::move(stops));
        }
        case 5: {
            std::string text;
            GLOWMERE_JSON_TRY(json::read_value(content, text));
            return ParameterValue(EnumValue{std::move(text)});
        }
        case 6: {
            Point2D point;
            GLOWMERE_JSON_TRY(read_point(content, point));
            return ParameterValue(point);
        }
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
    for (const json::Member& member : value.members()) {
        auto parsed = visit_parameter_value(member.value);
        if (!parsed) return util::Err(std::move(parsed).error());
        insert_parameter_value(map, member.key.str(), std::move(parsed).value());
    }
    return map;
}

util::Result<ParameterValue> parse_parameter_value_document(std::string_view text) {
    auto tree = json::parse(text);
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
