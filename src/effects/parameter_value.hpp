#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

using ParameterValue = std::variant<std::int64_t, double, bool, LinRgba, ColorPalette, EnumValue, Point2D, Curve>;

// Transparent text hash, so maps keyed by std::string can be searched with a
// std::string_view without building a temporary string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Parameter id -> current value. A missing id means "use the effect's default".
using ParameterMap = std::unordered_map<std::string, ParameterValue, StringHash, std::equal_to<>>;

// Stores `value` under `id`, replacing (and releasing) any earlier value.
inline void insert_parameter_value(ParameterMap& map, std::string id, ParameterValue value) {
    map.insert_or_assign(std::move(id), std::move(value));
}

// As insert_parameter_value, but hands the replaced value back, if any.
inline std::optional<ParameterValue> parameter_map_insert(ParameterMap& map, std::string id, ParameterValue value) {
    auto it = map.find(id);
    if (it == map.end()) {
        map.emplace(std::move(id), std::move(value));
        return std::nullopt;
    }
    return std::exchange(it->second, std::move(value));
}

}  // namespace glowmere::effects
