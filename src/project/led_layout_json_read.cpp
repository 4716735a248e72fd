// Readers of the LED layout; the English spellings of two keys are accepted.

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/led_layout_json.hpp"

namespace glowmere::project {

using json::field;
using json::Presence;

json::Status read_value(const json::Value& v, FixturePosition& out) {
    return json::read_record(v, "FixturePosition", out,
                             {field("x", &FixturePosition::x), field("y", &FixturePosition::y)});
}

json::Status read_value(const json::Value& v, CanvasPlatzierung& out) {
    return json::read_record(v, "CanvasPlatzierung", out,
                             {
                                 field("x", &CanvasPlatzierung::x),
                                 field("y", &CanvasPlatzierung::y),
                                 field("rotation", &CanvasPlatzierung::rotation, Presence::Default),
                             });
}

json::Status read_value(const json::Value& v, CanvasConfig& out) {
    return json::read_record(v, "CanvasConfig", out,
                             {
                                 field("breite", &CanvasConfig::breite, Presence::Default),
                                 field("hoehe", &CanvasConfig::hoehe, Presence::Default),
                                 field("polsterung", &CanvasConfig::polsterung, Presence::Default),
                                 field("platzierungen", &CanvasConfig::platzierungen, Presence::Default),
                             });
}

json::Status read_value(const json::Value& v, LedLayout& out) {
    return json::read_record(
        v, "LedLayout", out,
        {
            field("fixture_positionen", &LedLayout::fixture_positionen, Presence::Default).also("fixture_positions"),
            field("vorschau_sichtbar", &LedLayout::vorschau_sichtbar, Presence::Default).also("preview_visible"),
            field("canvas", &LedLayout::canvas, Presence::Optional),
        });
}

util::Result<LedLayout> deserialize_led_layout(std::string_view text) {
    auto layout =
        json::read_text<LedLayout>(text, [](const json::Value& v, LedLayout& out) { return read_value(v, out); });
    if (!layout) return util::Err(layout.error().to_string());
    return std::move(layout).value();
}

}  // namespace glowmere::project
