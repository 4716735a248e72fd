#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"

namespace glowmere::effects {

// How built-in effects read their parameter map: one lookup, no allocation,
// none for a missing id or a value of another variant. Nothing is clamped.

// Float, or Integer widened to f64.
std::optional<double> param_get_f64(const ParameterMap& params, std::string_view id);
// Integer only.
std::optional<std::int64_t> param_get_i64(const ParameterMap& params, std::string_view id);
// Color only, all six channels as stored.
std::optional<LinRgba> param_get_color(const ParameterMap& params, std::string_view id);
// Boolean only.
std::optional<bool> param_get_bool(const ParameterMap& params, std::string_view id);
// Enum only (the option value text; a view into the map).
std::optional<std::string_view> param_get_enum(const ParameterMap& params, std::string_view id);

}  // namespace glowmere::effects
