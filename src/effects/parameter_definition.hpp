#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "effects/parameter_value.hpp"

namespace glowmere::effects {

// A colour default in a definition: r, g, b, a (no white, no colour temperature).
using RgbaDefault = std::array<double, 4>;

// `default` is a C++ keyword, so the JSON member `default` is `default_value` here.
struct IntegerConfig {
    std::int64_t default_value = 0;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 0;
    std::optional<std::string> unit;
    friend bool operator==(const IntegerConfig&, const IntegerConfig&) = default;
};

struct FloatConfig {
    double default_value = 0.0;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    std::optional<std::string> unit;
    friend bool operator==(const FloatConfig&, const FloatConfig&) = default;
};

struct BooleanConfig {
    bool default_value = false;
    friend bool operator==(const BooleanConfig&, const BooleanConfig&) = default;
};

struct ColorConfig {
    RgbaDefault default_value{0.0, 0.0, 0.0, 0.0};
    friend bool operator==(const ColorConfig&, const ColorConfig&) = default;
};

struct ColorStopDef {
    double position = 0.0;
    RgbaDefault color{0.0, 0.0, 0.0, 0.0};
    friend bool operator==(const ColorStopDef&, const ColorStopDef&) = default;
};

struct ColorPaletteConfig {
    std::vector<ColorStopDef> default_value;
    friend bool operator==(const ColorPaletteConfig&, const ColorPaletteConfig&) = default;
};

struct EnumOption {
    std::string value;  // what an Enum parameter value holds
    std::string label;  // what the user sees
    friend bool operator==(const EnumOption&, const EnumOption&) = default;
};

struct EnumConfig {
    std::string default_value;
    std::vector<EnumOption> options;
    friend bool operator==(const EnumConfig&, const EnumConfig&) = default;
};

struct Point2DConfig {
    Point2D default_value;
    friend bool operator==(const Point2DConfig&, const Point2DConfig&) = default;
};

struct CurveConfig {
    Curve default_value;
    friend bool operator==(const CurveConfig&, const CurveConfig&) = default;
};

// The kind of a parameter with its configuration. Variant index order is the
// declared order: Integer, Float, Boolean, Color, ColorPalette, Enum, Point2D, Curve.
using ParameterType = std::variant<IntegerConfig, FloatConfig, BooleanConfig, ColorConfig, ColorPaletteConfig,
                                   EnumConfig, Point2DConfig, CurveConfig>;

// "Integer", "Float", ... for the variant held.
std::string_view parameter_type_name(const ParameterType& type);

struct ParameterDefinition {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> group;
    ParameterType param_type;
    bool automatable = false;
    friend bool operator==(const ParameterDefinition&, const ParameterDefinition&) = default;
};

}  // namespace glowmere::effects
