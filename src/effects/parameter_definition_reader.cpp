// Reader of parameter definitions and their tagged parameter types.
#include <utility>

#include "effects/parameter_definition_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::effects {

namespace {

constexpr std::string_view kTypeNames[] = {"Integer",      "Float", "Boolean", "Color",
                                           "ColorPalette", "Enum",  "Point2D", "Curve"};
constexpr std::string_view kParameterTypeExpected = "adjacently tagged enum ParameterType";

// A fixed-length array of numbers: a colour (4) or a point (2).
template <std::size_t N>
json::Status read_numbers(const json::Value& v, std::array<double, N>& out, std::string_view expected) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, expected));
    const json::Items items = v.items();
    std::array<double, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= items.size()) {
            return json::fail("invalid length " + std::to_string(items.size()) + ", expected " + std::string(expected),
                              v.end());
        }
        GLOWMERE_JSON_TRY(json::read_value(items[i], numbers[i]));
    }
    if (items.size() > N) return json::fail("trailing characters", items[N].begin());
    out = numbers;
    return json::ok();
}

json::Status read_rgba(const json::Value& v, RgbaDefault& out) {
    return read_numbers<4>(v, out, "an array of length 4");
}

json::Status read_point(const json::Value& v, Point2D& out) {
    std::array<double, 2> xy{};
    GLOWMERE_JSON_TRY(read_numbers<2>(v, xy, "a tuple of size 2"));
    out = Point2D{xy[0], xy[1]};
    return json::ok();
}

json::Status read_stop(const json::Value& v, ColorStopDef& out) {
    ColorStopDef stop;
    GLOWMERE_JSON_TRY(
        json::read_record(v, "ColorStopDef", stop,
                          {json::field("position", &ColorStopDef::position),
                           json::field("color", &ColorStopDef::color, json::Presence::Required, read_rgba)}));
    out = std::move(stop);
    return json::ok();
}

json::Status read_option(const json::Value& v, EnumOption& out) {
    EnumOption option;
    GLOWMERE_JSON_TRY(json::read_record(
        v, "EnumOption", option, {json::field("value", &EnumOption::value), json::field("label", &EnumOption::label)}));
    out = std::move(option);
    return json::ok();
}

json::Result<ParameterType> read_config(const json::Value& v, std::size_t kind) {
    switch (kind) {
        case 0: {
            IntegerConfig c;
            GLOWMERE_JSON_TRY(json::read_record(
                v, "IntegerConfig", c,
                {json::field("default", &IntegerConfig::default_value), json::field("min", &IntegerConfig::min),
                 json::field("max", &IntegerConfig::max), json::field("step", &IntegerConfig::step),
                 json::field("unit", &IntegerConfig::unit, json::Presence::Optional)}));
            return ParameterType(std::move(c));
        }
        case 1: {
            FloatConfig c;
            GLOWMERE_JSON_TRY(json::read_record(
                v, "FloatConfig", c,
                {json::field("default", &FloatConfig::default_value), json::field("min", &FloatConfig::min),
                 json::field("max", &FloatConfig::max), json::field("step", &FloatConfig::step),
                 json::field("unit", &FloatConfig::unit, json::Presence::Optional)}));
            return ParameterType(std::move(c));
        }
        case 2: {
            BooleanConfig c;
            GLOWMERE_JSON_TRY(
                json::read_record(v, "BooleanConfig", c, {json::field("default", &BooleanConfig::default_value)}));
            return ParameterType(c);
        }
        case 3: {
            ColorConfig c;
            GLOWMERE_JSON_TRY(json::read_record(
                v, "ColorConfig", c,
                {json::field("default", &ColorConfig::default_value, json::Presence::Required, read_rgba)}));
            return ParameterType(c);
        }
        case 4: {
            ColorPaletteConfig c;
            GLOWMERE_JSON_TRY(
                json::read_record(v, "ColorPaletteConfig", c,
                                  {json::field("default", &ColorPaletteConfig::default_value, json::Presence::Required,
                                               [](const json::Value& d, std::vector<ColorStopDef>& out) {
                                                   return json::read_list(d, out, read_stop);
                                               })}));
            return ParameterType(std::move(c));
        }
        case 5: {
            EnumConfig c;
            GLOWMERE_JSON_TRY(json::read_record(v, "EnumConfig", c,
                                                {json::field("default", &EnumConfig::default_value),
                                                 json::field("options", &EnumConfig::options, json::Presence::Required,
                                                             [](const json::Value& o, std::vector<EnumOption>& out) {
                                                                 return json::read_list(o, out, read_option);
                                                             })}));
            return ParameterType(std::move(c));
        }
        case 6: {
            Point2DConfig c;
            GLOWMERE_JSON_TRY(json::read_record(
                v, "Point2DConfig", c,
                {json::field("default", &Point2DConfig::default_value, json::Presence::Required, read_point)}));
            return ParameterType(c);
        }
        default: {
            CurveConfig c;
            GLOWMERE_JSON_TRY(json::read_record(
                v, "CurveConfig", c,
                {json::field("default", &CurveConfig::default_value, json::Presence::Required,
                             [](const json::Value& d, Curve& out) { return json::read_list(d, out, read_point); })}));
            return ParameterType(std::move(c));
        }
    }
}

std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// The positional form: [type, config].
json::Result<ParameterType> read_type_array(const json::Value& v) {
    const json::Items items = v.items();
    if (items.empty()) {
        return json::fail("invalid length 0, expected " + std::string(kParameterTypeExpected), v.end());
    }
    auto kind = json::read_variant_name(items[0], kTypeNames);
    if (!kind) return util::Err(std::move(kind).error());
    if (items.size() < 2) {
        return json::fail("invalid length 1, expected " + std::string(kParameterTypeExpected), v.end());
    }
    auto type = read_config(items[1], *kind);
    if (!type) return type;
    if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
    return type;
}

}  // namespace

json::Result<ParameterType> deserialize_parameter_type(const json::Value& value) {
    if (value.is_array()) return read_type_array(value);
    if (!value.is_object()) return util::Err(json::invalid_type(value, kParameterTypeExpected));

    // `type` and `config` may come in either order: a `config` met first is
    // held and read once the kind is known. Other keys are skipped.
    const json::Member* type_member = nullptr;
    const json::Member* config_member = nullptr;
    std::optional<std::size_t> kind;
    std::optional<ParameterType> result;
    for (const json::Member& m : value.members()) {
        if (m.key == "type") {
            if (type_member != nullptr) return json::fail(duplicate("type"), m.key_end());
            type_member = &m;
            auto k = json::read_variant_name(m.value, kTypeNames);
            if (!k) return util::Err(std::move(k).error());
            kind = *k;
            if (config_member != nullptr) {
                auto config = read_config(config_member->value, *kind);
                if (!config) return config;
                result = std::move(config).value();
            }
        } else if (m.key == "config") {
            if (config_member != nullptr) return json::fail(duplicate("config"), m.key_end());
            config_member = &m;
            if (kind) {
                auto config = read_config(m.value, *kind);
                if (!config) return config;
                result = std::move(config).value();
            }
        }
    }
    if (type_member == nullptr) return json::fail(missing("type"), value.end());
    if (config_member == nullptr) return json::fail(missing("config"), value.end());
    return std::move(*result);
}

json::Result<ParameterDefinition> deserialize_parameter_definition(const json::Value& value) {
    ParameterDefinition definition;
    GLOWMERE_JSON_TRY(json::read_record(
        value, "ParameterDefinition", definition,
        {
            json::field("id", &ParameterDefinition::id),
            json::field("name", &ParameterDefinition::name),
            json::field("description", &ParameterDefinition::description, json::Presence::Optional),
            json::field("group", &ParameterDefinition::group, json::Presence::Optional),
            json::custom_field<ParameterDefinition>("param_type", json::Presence::Required,
                                                    [](const json::Value& v, ParameterDefinition& out) -> json::Status {
                                                        auto type = deserialize_parameter_type(v);
                                                        if (!type) return util::Err(std::move(type).error());
                                                        out.param_type = std::move(type).value();
                                                        return json::ok();
                                                    }),
            json::field("automatable", &ParameterDefinition::automatable),
        }));
    return definition;
}

json::Result<std::vector<ParameterDefinition>> deserialize_parameter_definitions(const json::Value& value) {
    std::vector<ParameterDefinition> definitions;
    GLOWMERE_JSON_TRY(
        json::read_list(value, definitions, [](const json::Value& v, ParameterDefinition& out) -> json::Status {
            auto d = deserialize_parameter_definition(v);
            if (!d) return util::Err(std::move(d).error());
            out = std::move(d).value();
            return json::ok();
        }));
    return definitions;
}

util::Result<std::vector<ParameterDefinition>> parse_parameter_definitions(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(tree.error().to_string());
    auto definitions = deserialize_parameter_definitions(*tree);
    if (!definitions) return util::Err(definitions.error().to_string());
    return std::move(definitions).value();
}

// Lets containers of definitions be read with the generic json readers.
json::Status read_value(const json::Value& v, ParameterDefinition& out) {
    auto d = deserialize_parameter_definition(v);
    if (!d) return util::Err(std::move(d).error());
    out = std::move(d).value();
    return json::ok();
}

}  // namespace glowmere::effects
