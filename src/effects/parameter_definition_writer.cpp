// Writers of parameter definitions (indented, compact and generic-value form).
#include <variant>

#include "effects/parameter_definition_json.hpp"

namespace glowmere::effects {

namespace {

// Writes the four channels in storage order, alpha last, which is the array length that read_rgba
// requires.
void write_rgba(json::Writer& w, const RgbaDefault& rgba) {
    w.begin_array();
    for (double channel : rgba) w.f64(channel);
    w.end_array();
}

// The order x, then y is what read_point relies on, since the pair carries no names.
void write_point(json::Writer& w, const Point2D& point) { w.begin_array().f64(point.x).f64(point.y).end_array(); }

// One overload exists per config kind, and write_value picks among them through the variant. The
// calls fix the member order in the output, and the keys must match those in the reader's record
// table. An absent unit still produces its key, with null.
void write_config(json::Writer& w, const IntegerConfig& c) {
    w.begin_object()
        .member("default", c.default_value)
        .member("min", c.min)
        .member("max", c.max)
        .member("step", c.step)
        .member("unit", c.unit)
        .end_object();
}

void write_config(json::Writer& w, const FloatConfig& c) {
    w.begin_object()
        .member("default", c.default_value)
        .member("min", c.min)
        .member("max", c.max)
        .member("step", c.step)
        .member("unit", c.unit)
        .end_object();
}

void write_config(json::Writer& w, const BooleanConfig& c) {
    w.begin_object().member("default", c.default_value).end_object();
}

// The key is written on its own because the value comes from write_rgba. Nothing may be written
// between the two, or the key would get the wrong value.
void write_config(json::Writer& w, const ColorConfig& c) {
    w.begin_object().key("default");
    write_rgba(w, c.default_value);
    w.end_object();
}

// An empty palette still yields a `default` key with an empty array. The keys of each stop must
// match the ColorStopDef table.
void write_config(json::Writer& w, const ColorPaletteConfig& c) {
    w.begin_object().key("default").begin_array();
    for (const ColorStopDef& stop : c.default_value) {
        w.begin_object().member("position", stop.position).key("color");
        write_rgba(w, stop.color);
        w.end_object();
    }
    w.end_array().end_object();
}

// Options keep their list order, so the order in the definition survives writing and reading.
void write_config(json::Writer& w, const EnumConfig& c) {
    w.begin_object().member("default", c.default_value).key("options").begin_array();
    for (const EnumOption& option : c.options) {
        w.begin_object().member("value", option.value).member("label", option.label).end_object();
    }
    w.end_array().end_object();
}

void write_config(json::Writer& w, const Point2DConfig& c) {
    w.begin_object().key("default");
    write_point(w, c.default_value);
    w.end_object();
}

// Each point becomes a nested pair, so two points give [[x0, y0], [x1, y1]].
void write_config(json::Writer& w, const CurveConfig& c) {
    w.begin_object().key("default").begin_array();
    for (const Point2D& point : c.default_value) write_point(w, point);
    w.end_array().end_object();
}

}  // namespace

// The name and the config come from the same variant, so they cannot disagree. With `type` written
// first, the reader knows the kind when it reaches `config` and can read it at once.
void write_value(json::Writer& w, const ParameterType& type) {
    w.begin_object().member("type", parameter_type_name(type)).key("config");
    // The overload is chosen for each alternative at compile time, so a kind added to
    // ParameterType without its own write_config does not build.
    std::visit([&w](const auto& config) { write_config(w, config); }, type);
    w.end_object();
}

// The member order here is the order in the output. parameter_definition_to_json_value repeats the
// same keys, so a new member has to be added to both and to the reader's table.
void write_value(json::Writer& w, const ParameterDefinition& definition) {
    w.begin_object()
        .member("id", definition.id)
        .member("name", definition.name)
        .member("description", definition.description)
        .member("group", definition.group)
        .member("param_type", definition.param_type)
        .member("automatable", definition.automatable)
        .end_object();
}

void serialize_parameter_definition_pretty(const std::vector<ParameterDefinition>& definitions, std::string& out) {
    json::Writer w(out, json::Layout::Indented);
    // A vector matches neither overload above, so this call relies on the generic list writer that
    // comes with the json writer.
    write_value(w, definitions);
}

// Differs from the indented form in layout and in returning a new string instead of appending to
// one.
std::string parameter_definitions_to_compact_json(const std::vector<ParameterDefinition>& definitions) {
    return json::to_json_text(definitions, json::Layout::Compact);
}

namespace {

// Keeps the key with a null value when the text is absent, so the object has the same set of keys
// either way. An empty string that is present stays a string.
json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value::string(*text) : json::Value::null();
}

// Channels are stored as floating values even when they are whole, so 1.0 does not turn into an
// integer in the tree.
json::Value rgba_value(const RgbaDefault& rgba) {
    json::Value array = json::Value::array();
    for (double channel : rgba) array.push_back(json::Value::floating(channel));
    return array;
}

json::Value point_value(const Point2D& point) {
    json::Value array = json::Value::array();
    array.push_back(json::Value::floating(point.x));
    array.push_back(json::Value::floating(point.y));
    return array;
}

// The config_value overloads are the tree counterpart of write_config and use the same keys in the
// same order. Here the numbers are stored as integers, which keeps 64-bit values exact, whereas
// the FloatConfig overload stores floating values.
json::Value config_value(const IntegerConfig& c) {
    json::Value v = json::Value::object();
    v.set("default", json::Value::integer(c.default_value));
    v.set("min", json::Value::integer(c.min));
    v.set("max", json::Value::integer(c.max));
    v.set("step", json::Value::integer(c.step));
    v.set("unit", optional_text(c.unit));
    return v;
}

json::Value config_value(const FloatConfig& c) {
    json::Value v = json::Value::object();
    v.set("default", json::Value::floating(c.default_value));
    v.set("min", json::Value::floating(c.min));
    v.set("max", json::Value::floating(c.max));
    v.set("step", json::Value::floating(c.step));
    v.set("unit", optional_text(c.unit));
    return v;
}

json::Value config_value(const BooleanConfig& c) {
    json::Value v = json::Value::object();
    v.set("default", json::Value::boolean(c.default_value));
    return v;
}

json::Value config_value(const ColorConfig& c) {
    json::Value v = json::Value::object();
    v.set("default", rgba_value(c.default_value));
    return v;
}

// The tree is built from the inside out: each stop is finished, then moved into the list, and the
// list is moved into the object. Neither `s` nor `stops` may be used after its move.
json::Value config_value(const ColorPaletteConfig& c) {
    json::Value stops = json::Value::array();
    for (const ColorStopDef& stop : c.default_value) {
        json::Value s = json::Value::object();
        s.set("position", json::Value::floating(stop.position));
        s.set("color", rgba_value(stop.color));
        stops.push_back(std::move(s));
    }
    json::Value v = json::Value::object();
    v.set("default", std::move(stops));
    return v;
}

// The options array is complete before it is attached, because it is moved into the result and
// later additions to the local would not reach it.
json::Value config_value(const EnumConfig& c) {
    json::Value options = json::Value::array();
    for (const EnumOption& option : c.options) {
        json::Value o = json::Value::object();
        o.set("value", json::Value::string(option.value));
        o.set("label", json::Value::string(option.label));
        options.push_back(std::move(o));
    }
    json::Value v = json::Value::object();
    v.set("default", json::Value::string(c.default_value));
    v.set("options", std::move(options));
    return v;
}

json::Value config_value(const Point2DConfig& c) {
    json::Value v = json::Value::object();
    v.set("default", point_value(c.default_value));
    return v;
}

// Produces the same nested pairs as the CurveConfig writer, and an empty array for a curve without
// points.
json::Value config_value(const CurveConfig& c) {
    json::Value points = json::Value::array();
    for (const Point2D& point : c.default_value) points.push_back(point_value(point));
    json::Value v = json::Value::object();
    v.set("default", std::move(points));
    return v;
}

}  // namespace

// Builds the tagged type object first, since it is moved into the definition at its place in the
// member order.
json::Value parameter_definition_to_json_value(const ParameterDefinition& definition) {
    json::Value type = json::Value::object();
    type.set("type", json::Value::string(std::string(parameter_type_name(definition.param_type))));
    // std::visit needs one common return type, so every config_value overload has to return
    // json::Value.
    type.set("config", std::visit([](const auto& c) { return config_value(c); }, definition.param_type));
    json::Value v = json::Value::object();
    v.set("id", json::Value::string(definition.id));
    v.set("name", json::Value::string(definition.name));
    v.set("description", optional_text(definition.description));
    v.set("group", optional_text(definition.group));
    v.set("param_type", std::move(type));
    v.set("automatable", json::Value::boolean(definition.automatable));
    return v;
}

}  // namespace glowmere::effects
