/*
 * Data model of an effect document: descriptive metadata, a parameter list, the computation that
 * produces the pixels, and capabilities. The types own their contents through standard containers
 * and compare member by member. A reader fills them through field tables and a writer emits them
 * by hand, so a new member has to be added in both places as well as here.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "effects/parameter_definition.hpp"

namespace glowmere::effects {

struct AuthorInfo {
    std::string name;
    std::optional<std::string> store_id;
    std::optional<std::string> url;
    friend bool operator==(const AuthorInfo&, const AuthorInfo&) = default;
};

struct EffectMetadata {
    std::string name;
    AuthorInfo author;
    std::string description;
    std::optional<std::string> detailed_description;
    std::string version;
    std::vector<std::string> tags;
    std::optional<std::string> license;
    std::optional<std::string> preview_image;
    std::optional<std::string> preview_animation;
    // Read and written as plain text; no date format is checked.
    std::string created_at;
    std::string updated_at;
    friend bool operator==(const EffectMetadata&, const EffectMetadata&) = default;
};

// Computation model `BuiltIn`: the registry key of a built-in effect.
struct BuiltInComputation {
    std::string effect_id;
    friend bool operator==(const BuiltInComputation&, const BuiltInComputation&) = default;
};

// Computation model `Lua`: the complete script text.
struct LuaComputation {
    std::string source_code;
    friend bool operator==(const LuaComputation&, const LuaComputation&) = default;
};

using ComputationModel = std::variant<BuiltInComputation, LuaComputation>;

// The reader matches names by position in kCategoryNames, so the order here and there has to
// agree.
enum class EffectCategory { Static, Animated, Reactive, Composite, Tool };
// The reader casts a name's index to this type: "Matrix2D" is index 1 and so has to remain the
// second enumerator.
enum class EffectDimension { Strip1D, Matrix2D };

// For a document to survive writing and reading back, these names have to equal the reader's name
// tables.
std::string_view effect_category_name(EffectCategory category);
std::string_view effect_dimension_name(EffectDimension dimension);
std::string_view computation_model_name(const ComputationModel& computation);

struct EffectCapabilities {
    EffectCategory category = EffectCategory::Static;
    bool animated = false;
    bool audio_reactive = false;
    bool composite = false;
    // No value is written as null, which stays distinct from a stored 0.
    std::optional<std::uint64_t> min_leds;
    std::vector<EffectDimension> dimensions;
    friend bool operator==(const EffectCapabilities&, const EffectCapabilities&) = default;
};

// One effect as stored and exchanged (the `.hfx` document). For a built-in
// effect the stored `parameter` list is informative: instantiating replaces it.
struct EffectDefinition {
    std::string hfx_version;
    std::string id;
    EffectMetadata metadata;
    std::vector<ParameterDefinition> parameter;
    // Default construction selects the first alternative, a BuiltInComputation with an empty
    // effect_id.
    ComputationModel computation;
    EffectCapabilities capabilities;
    friend bool operator==(const EffectDefinition&, const EffectDefinition&) = default;
};

}  // namespace glowmere::effects
