/*
 * Wraps Lua source text and its parameter list into effect definitions, with one set of labels for
 * live slots and one for effect files; both functions end in the same builder.
 */
#include "commands/script_effect_definition.hpp"

#include "effects/scripted_effect_definition.hpp"

namespace glowmere::commands {

// Only an absent name gets the default. An empty string counts as a name and is kept.
effects::EffectDefinition live_script_definition(std::optional<std::string> name, std::string source_code,
                                                 std::vector<effects::ParameterDefinition> parameters) {
    return effects::scripted_effect_definition(
        {name.value_or("Custom Lua Script"), "User", "Custom Lua Script Effect", {"lua"}}, std::move(source_code),
        std::move(parameters));
}

// The tag differs from the live variant's "lua", so the two kinds of definition can be told apart
// by it.
effects::EffectDefinition effect_file_script_definition(std::string name, std::string description,
                                                        std::string source_code,
                                                        std::vector<effects::ParameterDefinition> parameters) {
    return effects::scripted_effect_definition({std::move(name), "User", std::move(description), {"skript"}},
                                               std::move(source_code), std::move(parameters));
}

}  // namespace glowmere::commands
