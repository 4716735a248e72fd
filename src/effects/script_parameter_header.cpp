/*
 * Finds the parameters a script declares and derives start values from them. The reader cuts the
 * source to its first line, looks for the marker there and passes the text after it to
 * parse_parameter_definitions. The resulting list can then go to parameter_start_values, which
 * visits each definition's type and stores its default under the definition's id.
 */
#include "effects/script_parameter_header.hpp"

#include <string>
#include <type_traits>

#include "effects/parameter_definition_json.hpp"
#include "util/utf8.hpp"

namespace glowmere::effects {
namespace {

constexpr std::string_view kMarker = "@params:";

std::string_view first_line(std::string_view source) {
    // Without a line feed, find returns npos and substr takes the whole source, so a one-line
    // script works too. The view points into the source and copies nothing.
    std::string_view line = source.substr(0, source.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<ParameterDefinition> read_script_parameter_header(std::string_view source) {
    const std::string_view line = first_line(source);
    const auto at = line.find(kMarker);
    if (at == std::string_view::npos) return {};
    auto parsed = parse_parameter_definitions(util::trim_unicode_whitespace(line.substr(at + kMarker.size())));
    if (!parsed) return {};
    return std::move(parsed).value();
}

ParameterMap parameter_start_values(const std::vector<ParameterDefinition>& definitions) {
    ParameterMap values;
    for (const auto& definition : definitions) {
        // A config type that matches none of the branches inserts nothing, so its id is missing
        // from the map.
        std::visit(
            [&](const auto& config) {
                using C = std::decay_t<decltype(config)>;
                if constexpr (std::is_same_v<C, IntegerConfig> || std::is_same_v<C, FloatConfig> ||
                              std::is_same_v<C, BooleanConfig>) {
                    using V = std::decay_t<decltype(config.default_value)>;
                    // Naming the alternative leaves no converting constructor to choose between
                    // integer, double and bool.
                    insert_parameter_value(values, definition.id,
                                           ParameterValue(std::in_place_type<V>, config.default_value));
                } else if constexpr (std::is_same_v<C, ColorConfig>) {
                    const auto& [r, g, b, a] = config.default_value;
                    insert_parameter_value(
                        values, definition.id,
                        ParameterValue(LinRgba{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                                               static_cast<float>(a), 0.0f, 0.5f}));
                } else if constexpr (std::is_same_v<C, EnumConfig>) {
                    insert_parameter_value(values, definition.id, ParameterValue(EnumValue{config.default_value}));
                }
            },
            definition.param_type);
    }
    return values;
}

}  // namespace glowmere::effects
