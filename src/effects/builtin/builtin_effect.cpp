/*
 * Builds the parameter definitions that the built-in effects return from make_parameters(). Each
 * public builder packs its type-specific values into a config and passes it with the shared texts
 * to one common helper. All texts are copied into owned strings, so a definition does not depend
 * on the caller's string views. Values are stored as given, without checks.
 */
#include "effects/builtin/builtin_effect.hpp"

#include <string>

namespace glowmere::effects::builtin {

namespace {

// Keeps "none" apart from an empty text: std::nullopt stays std::nullopt, while an empty view
// becomes a present, empty string.
std::optional<std::string> opt_text(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

// The config arrives by value already converted to ParameterType, so it can be moved into the
// definition.
ParameterDefinition make(std::string_view id, std::string_view name, std::string_view description,
                         std::optional<std::string_view> group, ParameterType type, bool automatable) {
    return ParameterDefinition{std::string(id), std::string(name), std::string(description),
                               opt_text(group), std::move(type),   automatable};
}

}  // namespace

ParameterDefinition color_param(std::string_view id, std::string_view name, std::string_view description,
                                std::optional<std::string_view> group, RgbaDefault fallback, bool automatable) {
    return make(id, name, description, group, ColorConfig{fallback}, automatable);
}

// The numbers go in the order fallback, min, max, step; all are doubles, so the compiler accepts
// swapped ones.
ParameterDefinition float_param(std::string_view id, std::string_view name, std::string_view description,
                                std::optional<std::string_view> group, double fallback, double min, double max,
                                double step, bool automatable, std::optional<std::string_view> unit) {
    return make(id, name, description, group, FloatConfig{fallback, min, max, step, opt_text(unit)}, automatable);
}

ParameterDefinition integer_param(std::string_view id, std::string_view name, std::string_view description,
                                  std::optional<std::string_view> group, std::int64_t fallback, std::int64_t min,
                                  std::int64_t max, std::int64_t step, bool automatable) {
    // This builder takes no unit, so the config's last field stays unset.
    return make(id, name, description, group, IntegerConfig{fallback, min, max, step, std::nullopt}, automatable);
}

ParameterDefinition bool_param(std::string_view id, std::string_view name, std::string_view description,
                               std::optional<std::string_view> group, bool fallback, bool automatable) {
    return make(id, name, description, group, BooleanConfig{fallback}, automatable);
}

ParameterDefinition enum_param(std::string_view id, std::string_view name, std::string_view description,
                               std::optional<std::string_view> group, std::string_view fallback,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> options,
                               bool automatable) {
    // The fallback is one of the option values, not a label; the list keeps the caller's order.
    EnumConfig config{std::string(fallback), {}};
    for (const auto& [value, label] : options) {
        config.options.push_back(EnumOption{std::string(value), std::string(label)});
    }
    return make(id, name, description, group, std::move(config), automatable);
}

}  // namespace glowmere::effects::builtin
