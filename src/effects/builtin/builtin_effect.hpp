#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/effect.hpp"
#include "effects/parameter_definition.hpp"

namespace glowmere::effects::builtin {

// Base of the built-in effects: the identity texts come from the effect's
// static kId / kName / kDescription and its list from make_parameters(), so
// every effect stays a type without fields. Every built-in effect colours each
// LED from its own index and position alone: it renders by ranges, and a
// whole render is the range of all LEDs.
template <class Derived>
class BuiltinEffect : public Effect {
public:
    std::string_view id() const final { return Derived::kId; }
    std::string_view name() const final { return Derived::kName; }
    std::string_view description() const final { return Derived::kDescription; }
    std::vector<ParameterDefinition> parameters() const final { return Derived::make_parameters(); }
    void render(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out) const final {
        this->render_range(ctx, params, out, LedRange{});
    }
    bool independent_leds() const final { return true; }
};

// Builders for the parameter lists. A group of std::nullopt means "no group".
ParameterDefinition color_param(std::string_view id, std::string_view name, std::string_view description,
                                std::optional<std::string_view> group, RgbaDefault fallback, bool automatable);
ParameterDefinition float_param(std::string_view id, std::string_view name, std::string_view description,
                                std::optional<std::string_view> group, double fallback, double min, double max,
                                double step, bool automatable, std::optional<std::string_view> unit = std::nullopt);
ParameterDefinition integer_param(std::string_view id, std::string_view name, std::string_view description,
                                  std::optional<std::string_view> group, std::int64_t fallback, std::int64_t min,
                                  std::int64_t max, std::int64_t step, bool automatable);
ParameterDefinition bool_param(std::string_view id, std::string_view name, std::string_view description,
                               std::optional<std::string_view> group, bool fallback, bool automatable);
ParameterDefinition enum_param(std::string_view id, std::string_view name, std::string_view description,
                               std::optional<std::string_view> group, std::string_view fallback,
                               std::initializer_list<std::pair<std::string_view, std::string_view>> options,
                               bool automatable);

}  // namespace glowmere::effects::builtin
