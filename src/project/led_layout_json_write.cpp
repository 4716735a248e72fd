// Writers of the LED layout; only the German main keys are written.

#include "project/led_layout_json.hpp"

namespace glowmere::project {

// The keys must match those in the FixturePosition table, or a saved position can't be read back.
void write_value(json::Writer& w, const FixturePosition& p) {
    w.begin_object().member("x", p.x).member("y", p.y).end_object();
}

void write_value(json::Writer& w, const CanvasPlatzierung& p) {
    w.begin_object().member("x", p.x).member("y", p.y).member("rotation", p.rotation).end_object();
}

namespace {
// Writes a map as one object with the ids as keys. std::map iterates in ascending key order, so
// equal maps give the same text whatever order they were filled in; an empty map gives an empty
// object.
template <class T>
void write_map(json::Writer& w, const std::map<std::string, T>& map) {
    w.begin_object();
    for (const auto& [id, entry] : map) w.member(id, entry);
    w.end_object();
}
}  // namespace

void write_value(json::Writer& w, const CanvasConfig& c) {
    w.begin_object().member("breite", c.breite).member("hoehe", c.hoehe).member("polsterung", c.polsterung);
    // The key has to come directly before write_map, whose object becomes its value.
    w.key("platzierungen");
    write_map(w, c.platzierungen);
    w.end_object();
}

void write_value(json::Writer& w, const LedLayout& l) {
    w.begin_object();
    w.key("fixture_positionen");
    write_map(w, l.fixture_positionen);
    w.member("vorschau_sichtbar", l.vorschau_sichtbar).member("canvas", l.canvas).end_object();
}

// Uses the same write_value as the full layout, so the two forms differ in spacing and not in
// keys.
std::string serialize_canvas_config_compact(const CanvasConfig& canvas) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    write_value(w, canvas);
    return out;
}

}  // namespace glowmere::project
