/*
 * Compares the effect catalogue with a full table of expected entries, with the ids of the
 * registered effects and with JSON text assembled by hand. The table kExpected serves both the
 * entry check and the JSON check, so a changed text is updated in one place here. Ids must agree
 * with builtin_effects(), while order and wording are the catalogue's own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/effect_catalogue.hpp"

namespace fx = glowmere::effects;
namespace json = glowmere::json;

namespace {

// The mix of English and German is part of the expected data and is compared exactly. Order counts
// too, because whole vectors are compared.
const std::vector<fx::EffectCatalogEntry> kExpected = {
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
    {"ringwellen2d", "Ringwellen 2D", "Überlagerte Ringwellen aus bewegten Quellpunkten für LED-Matrizen"},
    {"licht_zur_musik", "Light to Music", "Audio-reaktiver Effekt: Bass, Mitten und Hoehen als Farbbereiche"},
};

}  // namespace

TEST(EffectCatalogue, HoldsTheTwentyTwoEntriesInCatalogueOrder) {
    const auto catalogue = fx::builtin_effect_catalogue();
    EXPECT_EQ(catalogue, kExpected);
    // Entry 21 holds U+00DC and U+00FC as UTF-8 bytes.
    ASSERT_EQ(catalogue.size(), 22u);
    // Index 20 is entry 21. The first letter takes two bytes in UTF-8, so three bytes reach up to
    // the "b". The literal is split because "b" is a hex digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(catalogue[20].beschreibung.substr(0, 3),
              "\xC3\x9C"
              "b");
    EXPECT_NE(catalogue[20].beschreibung.find("f\xC3\xBC"
                                              "r"),
              std::string::npos);
}

// Sets compare the ids regardless of order, the vectors keep the order. An effect added to only
// one of the two lists fails here.
TEST(EffectCatalogue, NamesTheRegisteredEffectsInItsOwnOrder) {
    std::set<std::string> catalogued;
    std::vector<std::string> catalogue_order;
    for (const auto& e : fx::builtin_effect_catalogue()) {
        catalogued.insert(e.id);
        catalogue_order.push_back(e.id);
    }
    std::set<std::string> registered;
    std::vector<std::string> registry_order;
    for (const auto& e : fx::builtin_effects()) {
        registered.emplace(e.id);
        registry_order.emplace_back(e.id);
    }
    EXPECT_EQ(catalogued, registered);
    // A set drops duplicates, so 22 also means that no id is catalogued twice.
    EXPECT_EQ(catalogued.size(), 22u);
    // Both orders begin with "volltonfarbe" and "regenbogen" and part at index 2, which the lines
    // below pin down.
    EXPECT_NE(catalogue_order, registry_order);
    EXPECT_EQ(catalogue_order[1], "regenbogen");
    EXPECT_EQ(catalogue_order[2], "farbverlauf");
    EXPECT_EQ(registry_order[2], "atmen");
}

// The texts are pasted in without escaping, which works because none of them contains a quote or a
// backslash.
TEST(EffectCatalogue, JsonFormsKeepMemberOrderAndWriteUtf8) {
    std::string compact = "[";
    std::string indented = "[";
    for (const auto& e : kExpected) {
        // Both strings start as "[", so a length above 1 means an entry is already there: the
        // comma goes before every entry but the first. The comma operator puts both appends under
        // the one condition.
        if (compact.size() > 1) compact += ",", indented += ",";
        compact += "{\"id\":\"" + e.id + "\",\"name\":\"" + e.name + "\",\"beschreibung\":\"" + e.beschreibung + "\"}";
        // Two spaces per level: braces at two, members at four, and a space after each colon that
        // the compact form lacks.
        indented += "\n  {\n    \"id\": \"" + e.id + "\",\n    \"name\": \"" + e.name +
                    "\",\n    \"beschreibung\": \"" + e.beschreibung + "\"\n  }";
    }
    compact += "]";
    indented += "\n]";
    EXPECT_EQ(fx::builtin_effect_catalogue_json(json::Layout::Compact), compact);
    EXPECT_EQ(fx::builtin_effect_catalogue_json(json::Layout::Indented), indented);
    EXPECT_NE(compact.find("\"beschreibung\":\"\xC3\x9C"
                           "berlagerte"),
              std::string::npos);
}
