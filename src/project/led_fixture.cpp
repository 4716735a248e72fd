/*
 * Finds an LED type by comparing the text with the name led_type_name gives for each candidate,
 * and words the German and English refusals.
 */
#include "project/led_fixture.hpp"

namespace glowmere::project {

std::optional<LedType> parse_led_type(std::string_view text) {
    // A type missing from this list is refused even if it has a name; the two texts below repeat
    // the list by hand.
    for (LedType t : {LedType::RGB, LedType::RGBW, LedType::RGBCCT, LedType::CCT})
        if (text == led_type_name(t)) return t;
    return std::nullopt;
}

std::string unknown_led_type_message(std::string_view text) {
    return "Unbekannter LED-Typ: '" + std::string(text) + "'. Erlaubt: RGB, RGBW, RGBCCT, CCT";
}

std::string unknown_led_type_message_mcp(std::string_view text) {
    return "Unknown LED type: '" + std::string(text) + "'. Allowed: RGB, RGBW, RGBCCT, CCT";
}

}  // namespace glowmere::project
