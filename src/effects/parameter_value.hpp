#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "effects/lin_rgba.hpp"

namespace glowmere::effects {

struct ColorStop {
    double position = 0.0;
    LinRgba color;
    friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

struct Point2D {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point2D&, const Point2D&) = default;
};

// Variant index order is the declared order of the value kinds:
// Integer, Float, Boolean, Color, ColorPalette, Enum, Point2D, Curve.
struct EnumValue {
    std::string value;
    friend bool operator==(const EnumValue&, const EnumValue&) = default;
};
using Curve = std::vector<Point2D>;
using ColorPalette = std::vector<ColorStop>;

using ParameterValue =
    std::variant<std::int64_t, double, bool, LinRgba, ColorPalette, EnumValue, Point2D, Curve>;

// Parameter id -> current value. A missing id means "use the effect's default".
using ParameterMap = std::unordered_map<std::string, ParameterValue>;

// Stores `value` under `id`, replacing (and releasing) any earlier value.
inline void insert_parameter_value(ParameterMap& map, std::string id, ParameterValue value) {
    map.insert_or_assign(std::move(id), std::move(value));
}

}  // namespace glowmere::effects
