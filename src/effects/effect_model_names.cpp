/*
 * Maps the effect model's types and enums to fixed names; the views point at string literals, so
 * they stay valid for the whole run.
 */
#include <variant>

#include "effects/effect_definition.hpp"
#include "effects/parameter_definition.hpp"

namespace glowmere::effects {

std::string_view parameter_type_name(const ParameterType& type) {
    // Indexed by the active alternative, so the order must match that of ParameterType: index 2
    // yields "Boolean".
    static constexpr std::string_view kNames[] = {"Integer",      "Float", "Boolean", "Color",
                                                  "ColorPalette", "Enum",  "Point2D", "Curve"};
    return kNames[type.index()];
}

std::string_view effect_category_name(EffectCategory category) {
    switch (category) {
        case EffectCategory::Static: return "Static";
        case EffectCategory::Animated: return "Animated";
        case EffectCategory::Reactive: return "Reactive";
        case EffectCategory::Composite: return "Composite";
        case EffectCategory::Tool: return "Tool";
    }
    // Taken when no case matches, so a name comes back on every path.
    return "Static";
}

std::string_view effect_dimension_name(EffectDimension dimension) {
    return dimension == EffectDimension::Matrix2D ? "Matrix2D" : "Strip1D";
}

std::string_view computation_model_name(const ComputationModel& computation) {
    return std::holds_alternative<LuaComputation>(computation) ? "Lua" : "BuiltIn";
}

}  // namespace glowmere::effects
