// Writers of parameter values and maps (text forms and generic-value form).
#include <variant>

#include "effects/parameter_value_json.hpp"

namespace glowmere::effects {

namespace {

// Indexed with value.index(), so the order must be that of ParameterValue's alternatives. The
// names must also agree with the reader's list, or written documents no longer read back.
constexpr std::string_view kVariantNames[] = {"Integer",      "Float", "Boolean", "Color",
                                              "ColorPalette", "Enum",  "Point2D", "Curve"};

// The channels are handed over as float on purpose: widened to double first, 0.1f would come out
// as 0.10000000149011612, as it does in the generic form. w and ct are written even when they hold
// their defaults.
void write_lin_rgba(json::Writer& w, const LinRgba& c) {
    w.begin_object()
        .member("r", c.r)
        .member("g", c.g)
        .member("b", c.b)
        .member("a", c.a)
        .member("w", c.w)
        .member("ct", c.ct)
        .end_object();
}

void write_point(json::Writer& w, const Point2D& p) { w.begin_array().f64(p.x).f64(p.y).end_array(); }

// Visitor with one overload per alternative, writing only the data. The caller has already written
// the key, so each overload must leave exactly one complete JSON value behind. It keeps a
// reference to the writer and must not outlive it.
struct ContentWriter {
    json::Writer& w;
    void operator()(std::int64_t i) const { w.integer(i); }
    void operator()(double d) const { w.f64(d); }
    void operator()(bool b) const { w.boolean(b); }
    void operator()(const LinRgba& c) const { write_lin_rgba(w, c); }
    void operator()(const ColorPalette& stops) const {
        w.begin_array();
        for (const ColorStop& stop : stops) {
            // The chain ends on a key without a value; write_lin_rgba supplies that value before
            // the object is closed.
            w.begin_object().member("position", stop.position).key("color");
            write_lin_rgba(w, stop.color);
            w.end_object();
        }
        w.end_array();
    }
    void operator()(const EnumValue& e) const { w.string(e.value); }
    void operator()(const Point2D& p) const { write_point(w, p); }
    void operator()(const Curve& points) const {
        w.begin_array();
        for (const Point2D& p : points) write_point(w, p);
        w.end_array();
    }
};

// The generic form widens every f32 channel to f64.
json::Value lin_rgba_value(const LinRgba& c) {
    json::Value v = json::Value::object();
    v.set("r", json::Value::floating(static_cast<double>(c.r)));
    v.set("g", json::Value::floating(static_cast<double>(c.g)));
    v.set("b", json::Value::floating(static_cast<double>(c.b)));
    v.set("a", json::Value::floating(static_cast<double>(c.a)));
    v.set("w", json::Value::floating(static_cast<double>(c.w)));
    v.set("ct", json::Value::floating(static_cast<double>(c.ct)));
    return v;
}

json::Value point_value(const Point2D& p) {
    json::Value v = json::Value::array();
    v.push_back(json::Value::floating(p.x));
    v.push_back(json::Value::floating(p.y));
    return v;
}

// Counterpart of ContentWriter that builds a value tree instead of text. Both must produce the
// same shape for a kind, so a change to one belongs in the other as well.
struct ContentValue {
    json::Value operator()(std::int64_t i) const { return json::Value::integer(i); }
    json::Value operator()(double d) const { return json::Value::floating(d); }
    json::Value operator()(bool b) const { return json::Value::boolean(b); }
    json::Value operator()(const LinRgba& c) const { return lin_rgba_value(c); }
    json::Value operator()(const ColorPalette& stops) const {
        json::Value v = json::Value::array();
        for (const ColorStop& stop : stops) {
            json::Value s = json::Value::object();
            s.set("position", json::Value::floating(stop.position));
            s.set("color", lin_rgba_value(stop.color));
            v.push_back(std::move(s));
        }
        return v;
    }
    json::Value operator()(const EnumValue& e) const { return json::Value::string(e.value); }
    json::Value operator()(const Point2D& p) const { return point_value(p); }
    json::Value operator()(const Curve& points) const {
        json::Value v = json::Value::array();
        for (const Point2D& p : points) v.push_back(point_value(p));
        return v;
    }
};

}  // namespace

// Despite its name this does not fix the layout: the writer carries it, and the compact form runs
// through here too. A double 2.5 has index 1 and gives {"Float": 2.5}.
void serialize_parameter_value_pretty(json::Writer& w, const ParameterValue& value) {
    w.begin_object().key(kVariantNames[value.index()]);
    std::visit(ContentWriter{w}, value);
    w.end_object();
}

// Each value becomes its own single-key object under its id, as in {"speed": {"Float": 2.5}}; an
// empty map gives an empty object.
void serialize_parameter_map(json::Writer& w, const ParameterMap& map) {
    w.begin_object();
    for (const auto& [id, value] : map) {
        w.key(id);
        serialize_parameter_value_pretty(w, value);
    }
    w.end_object();
}

std::string parameter_value_to_compact_json(const ParameterValue& value) {
    std::string out;
    // The writer puts its text into out, so out has to be declared before it.
    json::Writer w(out, json::Layout::Compact);
    serialize_parameter_value_pretty(w, value);
    return out;
}

std::string parameter_value_to_pretty_json(const ParameterValue& value) {
    std::string out;
    json::Writer w(out, json::Layout::Indented);
    serialize_parameter_value_pretty(w, value);
    return out;
}

json::Value parameter_value_to_json_value(const ParameterValue& value) {
    json::Value v = json::Value::object();
    // Name and content come from the same variant, so the index picks the key that matches the
    // overload std::visit calls.
    v.set(std::string(kVariantNames[value.index()]), std::visit(ContentValue{}, value));
    return v;
}

json::Value parameter_map_to_json_value(const ParameterMap& map) {
    json::Value v = json::Value::object();
    for (const auto& [id, value] : map) v.set(id, parameter_value_to_json_value(value));
    return v;
}

}  // namespace glowmere::effects
