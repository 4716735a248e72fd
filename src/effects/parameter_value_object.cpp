/*
 * Turns one JSON object of tagged values into a parameter map by sorting pointers to its members
 * by key, passing over repeated keys and handing the values that remain to parse_parameter_value.
 */
#include "effects/parameter_value_object.hpp"

#include <algorithm>
#include <vector>

#include "effects/parameter_value_parser.hpp"

namespace glowmere::effects {

util::Result<ParameterMap, ParameterObjectError> read_parameter_value_object(const json::Value& value) {
    if (!value.is_object()) return util::Err(ParameterObjectError{true, {}});
    const auto& members = value.members();
    std::vector<const json::Member*> sorted;
    sorted.reserve(members.size());
    for (const auto& m : members) sorted.push_back(&m);
    // Members lie in one vector, so among equal keys the address gives the text order.
    std::sort(sorted.begin(), sorted.end(), [](const json::Member* a, const json::Member* b) {
        const int c = a->key.compare(b->key);
        return c != 0 ? c < 0 : a < b;
    });
    ParameterMap map;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // If "a" comes twice and "b" once, the order is first a, second a, b. The first a is
        // skipped unparsed, so a bad value that a later one replaces causes no error.
        if (i + 1 < sorted.size() && sorted[i + 1]->key == sorted[i]->key) continue;  // a later one wins
        auto parsed = parse_parameter_value(sorted[i]->value);
        if (!parsed) return util::Err(ParameterObjectError{false, std::move(parsed).error()});
        insert_parameter_value(map, sorted[i]->key.str(), std::move(parsed).value());
    }
    return map;
}

}  // namespace glowmere::effects
