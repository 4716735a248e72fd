// Readers of the LED layout; the English spellings of two keys are accepted.

#include "json/read.hpp"
#include "json/record.hpp"
#include "project/led_layout_json.hpp"

namespace glowmere::project {

using json::field;
using json::Presence;

// The table is a function-local static: it is built on the first call, and the returned reference
// stays valid for later reads.
const json::RecordTable<FixturePosition>& record_table(json::TypeTag<FixturePosition>) {
    static const json::RecordTable<FixturePosition> table{
        "FixturePosition", {field("x", &FixturePosition::x), field("y", &FixturePosition::y)}};
    return table;
}

// The unnamed tag carries no data; its type alone selects this overload, so each record type needs
// its own.
const json::RecordTable<CanvasPlatzierung>& record_table(json::TypeTag<CanvasPlatzierung>) {
    static const json::RecordTable<CanvasPlatzierung> table{
        "CanvasPlatzierung",
        {
            field("x", &CanvasPlatzierung::x),
            field("y", &CanvasPlatzierung::y),
            field("rotation", &CanvasPlatzierung::rotation, Presence::Default),
        }};
    return table;
}

// The placements are keyed by fixture id in a map, so an id has at most one place on the canvas.
const json::RecordTable<CanvasConfig>& record_table(json::TypeTag<CanvasConfig>) {
    static const json::RecordTable<CanvasConfig> table{
        "CanvasConfig",
        {
            field("breite", &CanvasConfig::breite, Presence::Default),
            field("hoehe", &CanvasConfig::hoehe, Presence::Default),
            field("polsterung", &CanvasConfig::polsterung, Presence::Default),
            field("platzierungen", &CanvasConfig::platzierungen, Presence::Default),
        }};
    return table;
}

// Two fields accept a second key through also(): {"preview_visible": false} sets vorschau_sichtbar
// to false, and writing the layout again gives the key "vorschau_sichtbar". The canvas is a
// std::optional, so a layout without one stays distinct from a layout whose canvas has default
// sizes.
const json::RecordTable<LedLayout>& record_table(json::TypeTag<LedLayout>) {
    static const json::RecordTable<LedLayout> table{
        "LedLayout",
        {
            field("fixture_positionen", &LedLayout::fixture_positionen, Presence::Default).also("fixture_positions"),
            field("vorschau_sichtbar", &LedLayout::vorschau_sichtbar, Presence::Default).also("preview_visible"),
            field("canvas", &LedLayout::canvas, Presence::Optional),
        }};
    return table;
}

// Reading is driven by the table alone, so a new field is added there and in the matching
// write_value, not here.
json::Status read_value(const json::Value& v, FixturePosition& out) {
    return json::read_record(v, out, record_table(json::type_tag<FixturePosition>));
}

json::Status read_value(const json::Value& v, CanvasPlatzierung& out) {
    return json::read_record(v, out, record_table(json::type_tag<CanvasPlatzierung>));
}

json::Status read_value(const json::Value& v, CanvasConfig& out) {
    return json::read_record(v, out, record_table(json::type_tag<CanvasConfig>));
}

json::Status read_value(const json::Value& v, LedLayout& out) {
    return json::read_record(v, out, record_table(json::type_tag<LedLayout>));
}

// Parses the text and reads its root value as a LedLayout; callers get a failure as plain text,
// because the structured JSON error is turned into a string here.
util::Result<LedLayout> deserialize_led_layout(std::string_view text) {
    // The lambda settles which of the read_value overloads is meant.
    auto layout =
        json::read_text<LedLayout>(text, [](const json::Value& v, LedLayout& out) { return read_value(v, out); });
    if (!layout) return util::Err(layout.error().to_string());
    // Moving the value out spares a copy of the position and placement maps.
    return std::move(layout).value();
}

}  // namespace glowmere::project
