// Reader of parameter definitions and their tagged parameter types.
#include <utility>

#include "effects/parameter_definition_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::effects {

namespace {

// The position of a name is its kind number, so this order has to match the alternatives of
// ParameterType, the cases of read_config and the configs array in describe_parameter_type.
// "Color" is at index 3, for example, and case 3 reads a ColorConfig.
constexpr std::string_view kTypeNames[] = {"Integer",      "Float", "Boolean", "Color",
                                           "ColorPalette", "Enum",  "Point2D", "Curve"};
// Shared by the wrong-type error and both length errors, so the object and array forms describe
// the expected value in the same words.
constexpr std::string_view kParameterTypeExpected = "adjacently tagged enum ParameterType";

// A fixed-length array of numbers: a colour (4) or a point (2).
template <std::size_t N>
json::Status read_numbers(const json::Value& v, std::array<double, N>& out, std::string_view expected) {
    if (!v.is_array()) return util::Err(json::invalid_type(v, expected));
    const json::Items items = v.items();
    // Elements are gathered in a local array, so a failure part way through leaves `out` as it
    // was.
    std::array<double, N> numbers{};
    for (std::size_t i = 0; i < N; ++i) {
        // The length is tested element by element, so faults come out in document order. A colour
        // of three numbers fails at i = 3 with "invalid length 3", but if its second element is
        // not a number, that element is reported instead.
        if (i >= items.size()) {
            return json::fail("invalid length " + std::to_string(items.size()) + ", expected " + std::string(expected),
                              v.end());
        }
        GLOWMERE_JSON_TRY(json::read_value(items[i], numbers[i]));
    }
    // Surplus elements are looked at only after the first N have been read. The error points at
    // the first extra one, which is items[4] for a colour with five entries.
    if (items.size() > N) return json::fail("trailing characters", items[N].begin());
    out = numbers;
    return json::ok();
}

// Gives read_numbers the two-argument shape that the field tables take. All four channels must be
// present, alpha included.
json::Status read_rgba(const json::Value& v, RgbaDefault& out) {
    return read_numbers<4>(v, out, "an array of length 4");
}

// A point is written as the pair [x, y], not as an object with named members, so it goes through a
// two-number array before becoming a Point2D.
json::Status read_point(const json::Value& v, Point2D& out) {
    std::array<double, 2> xy{};
    GLOWMERE_JSON_TRY(read_numbers<2>(v, xy, "a tuple of size 2"));
    out = Point2D{xy[0], xy[1]};
    return json::ok();
}

// Element reader for the palette list. The stop is completed in a local and moved out at the end,
// so a failed stop never half-fills `out`.
json::Status read_stop(const json::Value& v, ColorStopDef& out) {
    ColorStopDef stop;
    GLOWMERE_JSON_TRY(json::read_record(v, stop, record_table(json::type_tag<ColorStopDef>)));
    out = std::move(stop);
    return json::ok();
}

// Element reader for the `options` list, with the same fill-then-move order as read_stop.
json::Status read_option(const json::Value& v, EnumOption& out) {
    EnumOption option;
    GLOWMERE_JSON_TRY(json::read_record(v, option, record_table(json::type_tag<EnumOption>)));
    out = std::move(option);
    return json::ok();
}

// The Config type selects both the field table, through its type tag, and the variant alternative
// that the result holds.
template <class Config>
json::Result<ParameterType> read_config_as(const json::Value& v) {
    Config c;
    GLOWMERE_JSON_TRY(json::read_record(v, c, record_table(json::type_tag<Config>)));
    return ParameterType(std::move(c));
}

// The kinds in kTypeNames order.
json::Result<ParameterType> read_config(const json::Value& v, std::size_t kind) {
    // `kind` must be an index into kTypeNames. Curve (7) is taken by the default branch, so a kind
    // added later needs its own case or its config would be read as a Curve.
    switch (kind) {
        case 0: return read_config_as<IntegerConfig>(v);
        case 1: return read_config_as<FloatConfig>(v);
        case 2: return read_config_as<BooleanConfig>(v);
        case 3: return read_config_as<ColorConfig>(v);
        case 4: return read_config_as<ColorPaletteConfig>(v);
        case 5: return read_config_as<EnumConfig>(v);
        case 6: return read_config_as<Point2DConfig>(v);
        default: return read_config_as<CurveConfig>(v);
    }
}

}  // namespace

// Like the other tables here, this is a function-local static: it is built on the first call and
// shared by reference afterwards. `color` names its reader explicitly so that the fixed length of
// four is enforced.
const json::RecordTable<ColorStopDef>& record_table(json::TypeTag<ColorStopDef>) {
    static const json::RecordTable<ColorStopDef> table{
        "ColorStopDef",
        {json::field("position", &ColorStopDef::position),
         json::field("color", &ColorStopDef::color, json::Presence::Required, read_rgba)}};
    return table;
}

const json::RecordTable<EnumOption>& record_table(json::TypeTag<EnumOption>) {
    static const json::RecordTable<EnumOption> table{
        "EnumOption", {json::field("value", &EnumOption::value), json::field("label", &EnumOption::label)}};
    return table;
}

// `unit` is the only member marked optional. The JSON key is `default`, while the C++ member is
// default_value, so the two names must be kept paired by hand.
const json::RecordTable<IntegerConfig>& record_table(json::TypeTag<IntegerConfig>) {
    static const json::RecordTable<IntegerConfig> table{
        "IntegerConfig",
        {json::field("default", &IntegerConfig::default_value), json::field("min", &IntegerConfig::min),
         json::field("max", &IntegerConfig::max), json::field("step", &IntegerConfig::step),
         json::field("unit", &IntegerConfig::unit, json::Presence::Optional)}};
    return table;
}

// Has the same keys as IntegerConfig, but the members are doubles. The two tables are separate
// because each field is bound to a member of its own struct.
const json::RecordTable<FloatConfig>& record_table(json::TypeTag<FloatConfig>) {
    static const json::RecordTable<FloatConfig> table{
        "FloatConfig",
        {json::field("default", &FloatConfig::default_value), json::field("min", &FloatConfig::min),
         json::field("max", &FloatConfig::max), json::field("step", &FloatConfig::step),
         json::field("unit", &FloatConfig::unit, json::Presence::Optional)}};
    return table;
}

const json::RecordTable<BooleanConfig>& record_table(json::TypeTag<BooleanConfig>) {
    static const json::RecordTable<BooleanConfig> table{"BooleanConfig",
                                                        {json::field("default", &BooleanConfig::default_value)}};
    return table;
}

const json::RecordTable<ColorConfig>& record_table(json::TypeTag<ColorConfig>) {
    static const json::RecordTable<ColorConfig> table{
        "ColorConfig", {json::field("default", &ColorConfig::default_value, json::Presence::Required, read_rgba)}};
    return table;
}

// The lambda joins read_list to read_stop, which gives the field a reader for the whole array.
// Stops are not sorted by position in this step.
const json::RecordTable<ColorPaletteConfig>& record_table(json::TypeTag<ColorPaletteConfig>) {
    static const json::RecordTable<ColorPaletteConfig> table{
        "ColorPaletteConfig",
        {json::field(
            "default", &ColorPaletteConfig::default_value, json::Presence::Required,
            [](const json::Value& d, std::vector<ColorStopDef>& out) { return json::read_list(d, out, read_stop); })}};
    return table;
}

// `default` holds the text of an option's `value`, not its label or its index in `options`.
const json::RecordTable<EnumConfig>& record_table(json::TypeTag<EnumConfig>) {
    static const json::RecordTable<EnumConfig> table{
        "EnumConfig",
        {json::field("default", &EnumConfig::default_value),
         json::field(
             "options", &EnumConfig::options, json::Presence::Required,
             [](const json::Value& o, std::vector<EnumOption>& out) { return json::read_list(o, out, read_option); })}};
    return table;
}

const json::RecordTable<Point2DConfig>& record_table(json::TypeTag<Point2DConfig>) {
    static const json::RecordTable<Point2DConfig> table{
        "Point2DConfig", {json::field("default", &Point2DConfig::default_value, json::Presence::Required, read_point)}};
    return table;
}

// A curve is an array of pairs: [[0, 0], [1, 1]] gives two points, each read by read_point.
const json::RecordTable<CurveConfig>& record_table(json::TypeTag<CurveConfig>) {
    static const json::RecordTable<CurveConfig> table{
        "CurveConfig",
        {json::field("default", &CurveConfig::default_value, json::Presence::Required,
                     [](const json::Value& d, Curve& out) { return json::read_list(d, out, read_point); })}};
    return table;
}

// `param_type` needs a custom field because its config can only be read once the kind is known.
// The other members are bound directly to struct members.
const json::RecordTable<ParameterDefinition>& record_table(json::TypeTag<ParameterDefinition>) {
    static const json::RecordTable<ParameterDefinition> table{
        "ParameterDefinition",
        {
            json::field("id", &ParameterDefinition::id),
            json::field("name", &ParameterDefinition::name),
            json::field("description", &ParameterDefinition::description, json::Presence::Optional),
            json::field("group", &ParameterDefinition::group, json::Presence::Optional),
            json::custom_field<ParameterDefinition>("param_type", json::Presence::Required,
                                                    [](const json::Value& v, ParameterDefinition& out) -> json::Status {
                                                        auto type = deserialize_parameter_type(v);
                                                        // The inner error is passed on unchanged, so it
                                                        // keeps the position of the fault inside the
                                                        // parameter type.
                                                        if (!type) return util::Err(std::move(type).error());
                                                        out.param_type = std::move(type).value();
                                                        return json::ok();
                                                    })
                .holds<ParameterType>(),
            json::field("automatable", &ParameterDefinition::automatable),
        }};
    return table;
}

// Builds the description by pairing each name in kTypeNames with the config text at the same
// index.
json::VariantDescription describe_parameter_type() {
    json::VariantDescription out{"ParameterType",
                                 "an object `{\"type\": \"<kind>\", \"config\": {…}}` (the two keys in either order; "
                                 "also accepted as the array `[kind, config]`)",
                                 {}};
    const std::string configs[] = {json::type_text<IntegerConfig>(),      json::type_text<FloatConfig>(),
                                   json::type_text<BooleanConfig>(),      json::type_text<ColorConfig>(),
                                   json::type_text<ColorPaletteConfig>(), json::type_text<EnumConfig>(),
                                   json::type_text<Point2DConfig>(),      json::type_text<CurveConfig>()};
    // Catches a kind added to only one of the two arrays. It compares counts, not order, so
    // swapped entries would still compile.
    static_assert(std::size(kTypeNames) == std::size(configs));
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i)
        out.variants.push_back({std::string(kTypeNames[i]), std::string("`config`: ").append(configs[i])});
    return out;
}

// The link name has to stay equal to the name given in describe_parameter_type, which is the
// section it refers to.
std::string json_type_text(json::TypeTag<ParameterType>) { return json::record_link("ParameterType"); }
std::string json_type_text(json::TypeTag<Point2D>) { return "`[x, y]` (two f64)"; }

namespace {

std::string missing(std::string_view key) { return "missing field `" + std::string(key) + "`"; }
std::string duplicate(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// The positional form: [type, config].
json::Result<ParameterType> read_type_array(const json::Value& v) {
    // Checks run from left to right: name, presence of a config, the config itself, then surplus
    // elements. An array holding only an unknown name therefore reports the name and not the
    // length. A valid input is ["Boolean", {"default": true}].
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
    // Reached only when the config was read without error, so a fault in the config takes
    // precedence over extra elements.
    if (items.size() > 2) return json::fail("trailing characters", items[2].begin());
    return type;
}

}  // namespace

// Accepts the array form or the object form. For an object, the members are walked once in
// document order and the config is read as soon as both the kind and the config have been seen.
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
            // A second `type` is an error even if it repeats the same name, and it is reported
            // before its value is looked at.
            if (type_member != nullptr) return json::fail(duplicate("type"), m.key_end());
            type_member = &m;
            auto k = json::read_variant_name(m.value, kTypeNames);
            if (!k) return util::Err(std::move(k).error());
            kind = *k;
            // Handles `config` before `type`. With {"config": {...}, "type": "Float"} the config
            // was only remembered, and it is read here with kind 1.
            if (config_member != nullptr) {
                auto config = read_config(config_member->value, *kind);
                if (!config) return config;
                result = std::move(config).value();
            }
        } else if (m.key == "config") {
            if (config_member != nullptr) return json::fail(duplicate("config"), m.key_end());
            config_member = &m;
            // Without a kind nothing is read yet; the `type` branch does it later. Each config is
            // thus read exactly once, whichever key comes first.
            if (kind) {
                auto config = read_config(m.value, *kind);
                if (!config) return config;
                result = std::move(config).value();
            }
        }
    }
    // `type` is tested first, so an empty object reports the missing `type` and not the missing
    // `config`.
    if (type_member == nullptr) return json::fail(missing("type"), value.end());
    if (config_member == nullptr) return json::fail(missing("config"), value.end());
    // `result` is set at this point: both keys were present, the later of the two triggered
    // read_config, and a failure there has already returned.
    return std::move(*result);
}

json::Result<ParameterDefinition> deserialize_parameter_definition(const json::Value& value) {
    ParameterDefinition definition;
    GLOWMERE_JSON_TRY(json::read_record(value, definition, record_table(json::type_tag<ParameterDefinition>)));
    return definition;
}

// The lambda turns the Result of the single-definition reader into the status and out-parameter
// form that read_list calls for each element.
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

// Works in two stages, text to tree and tree to definitions. Both kinds of error become plain
// text, so callers cannot tell a syntax fault from a wrong field except by the message.
util::Result<std::vector<ParameterDefinition>> parse_parameter_definitions(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(tree.error().to_string());
    auto definitions = deserialize_parameter_definitions(*tree);
    if (!definitions) return util::Err(definitions.error().to_string());
    // The definitions own their strings and lists, so they stay valid after the local tree is
    // destroyed.
    return std::move(definitions).value();
}

// Lets containers of definitions be read with the generic json readers.
json::Status read_value(const json::Value& v, ParameterDefinition& out) {
    auto d = deserialize_parameter_definition(v);
    if (!d) return util::Err(std::move(d).error());
    // `out` is assigned only after the whole definition has been read, so on an error it keeps its
    // earlier content.
    out = std::move(d).value();
    return json::ok();
}

}  // namespace glowmere::effects
