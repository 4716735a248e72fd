/*
 * Typed lookups in a parameter map. Each getter finds the entry through one shared helper and then
 * tests which alternative the variant holds, so a missing id and a value of an unsuitable kind
 * both end as an empty optional.
 */
#include "effects/parameter_getters.hpp"

#include <variant>

namespace glowmere::effects {

namespace {

// The pointer refers to the map's own entry, so it must not outlive that entry.
const ParameterValue* find_value(const ParameterMap& params, std::string_view id) {
    auto it = params.find(id);
    return it == params.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<double> param_get_f64(const ParameterMap& params, std::string_view id) {
    const ParameterValue* value = find_value(params, id);
    if (value == nullptr) return std::nullopt;
    if (auto* f = std::get_if<double>(value)) return *f;
    // An Integer 3 comes back as 3.0; magnitudes above 2^53 may be rounded.
    if (auto* i = std::get_if<std::int64_t>(value)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::int64_t> param_get_i64(const ParameterMap& params, std::string_view id) {
    const ParameterValue* value = find_value(params, id);
    if (value == nullptr) return std::nullopt;
    // There is no conversion from Float: a stored 2.0 gives no value.
    if (auto* i = std::get_if<std::int64_t>(value)) return *i;
    return std::nullopt;
}

std::optional<LinRgba> param_get_color(const ParameterMap& params, std::string_view id) {
    const ParameterValue* value = find_value(params, id);
    if (value == nullptr) return std::nullopt;
    if (auto* c = std::get_if<LinRgba>(value)) return *c;
    return std::nullopt;
}

std::optional<bool> param_get_bool(const ParameterMap& params, std::string_view id) {
    const ParameterValue* value = find_value(params, id);
    if (value == nullptr) return std::nullopt;
    if (auto* b = std::get_if<bool>(value)) return *b;
    return std::nullopt;
}

std::optional<std::string_view> param_get_enum(const ParameterMap& params, std::string_view id) {
    const ParameterValue* value = find_value(params, id);
    if (value == nullptr) return std::nullopt;
    // The view is valid only until the entry is replaced or removed.
    if (auto* e = std::get_if<EnumValue>(value)) return std::string_view(e->value);
    return std::nullopt;
}

}  // namespace glowmere::effects
