/*
 * Holds the fixed display list of built-in effects and turns it into JSON.
 * builtin_effect_catalogue_json() builds the list and hands it to the generic
 * json::to_json_text(), which comes back to write_value() here for the entries.
 */
#include "effects/effect_catalogue.hpp"

namespace glowmere::effects {

std::vector<EffectCatalogEntry> builtin_effect_catalogue() {
    // List order is also the order of the JSON array. An id has to equal the effect's own:
    // "farbwechsel" is ColorFadeEffect::kId, although the name here is "Color Change" and there
    // "Color Fade".
    return {
        {"volltonfarbe", "Solid Color", "Uniform color for all LEDs"},
        {"regenbogen", "Rainbow", "Animated rainbow gradient"},
        {"farbverlauf", "Color Gradient", "Linear gradient between two colors"},
        {"farbwechsel", "Color Change", "Smooth color transition"},
        {"farbjagd", "Color Chase", "Running color segments"},
        {"atmen", "Breathing", "Soft pulsing brightness"},
        {"welle", "Wave", "Running sine wave"},
        {"plasma", "Plasma", "Psychedelic plasma pattern"},
        {"feuer", "Fire", "Realistic fire effect with flickering"},
        {"funken", "Sparks", "Random sparks that flash"},
        {"tropfen", "Drops", "Falling raindrops"},
        {"komet", "Comet", "Flying comet with tail"},
        {"scanner", "Scanner", "Bright point moves back and forth"},
        {"blitz", "Flash", "Strobe effect"},
        {"stroboskop", "Strobe", "Extended strobe with patterns"},
        {"polizei", "Police", "Police light with double flash"},
        {"matrix_test", "Matrix Testmuster", "Diagnosemuster fuer LED-Matrizen"},
        {"plasma2d", "Plasma 2D", "Psychedelisches 2D-Plasma"},
        {"regenbogen2d", "Rainbow 2D", "2D-Regenbogen mit verschiedenen Modi"},
        {"welle2d", "Welle 2D", "Zweidimensionale Wellenmuster"},
        {"ringwellen2d", "Ringwellen 2D",
         "\u00dcberlagerte Ringwellen aus bewegten Quellpunkten f\u00fcr LED-Matrizen"},
        {"licht_zur_musik", "Light to Music", "Audio-reaktiver Effekt: Bass, Mitten und Hoehen als Farbbereiche"},
    };
}

// Has to stay in the namespace of EffectCatalogEntry, since the json templates find it by
// argument-dependent lookup.
void write_value(json::Writer& w, const EffectCatalogEntry& entry) {
    w.begin_object();
    w.member("id", entry.id).member("name", entry.name).member("beschreibung", entry.beschreibung);
    w.end_object();
}

std::string builtin_effect_catalogue_json(json::Layout layout) {
    return json::to_json_text(builtin_effect_catalogue(), layout);
}

}  // namespace glowmere::effects
