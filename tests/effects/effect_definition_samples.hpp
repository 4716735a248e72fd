/*
 * Supplies the expected side of the effect tests twice over: as the raw bytes of a fixture and as
 * a value assembled in code. Because the values do not come from the parser, reader and writer can
 * each be checked alone. A change to a sample has to be made in its fixture too, and the other way
 * round, or the comparisons fail.
 */
#pragma once

// The definitions held by the golden files in tests/fixtures/effects/, written
// out field by field.

#include <fstream>
#include <sstream>
#include <string>

#include "effects/effect_definition.hpp"

namespace glowmere::effects::testing {

// Reads in binary mode so that no platform translates line ends, which byte comparisons and
// reported positions depend on. A file that cannot be opened gives an empty string and no error.
inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(GLOWMERE_FIXTURES_DIR) + "/effects/" + name, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// builtin_minimal.hfx: every optional absent, every list empty.
inline EffectDefinition builtin_minimal() {
    // Members not set below keep the defaults of `EffectDefinition`, which must match the null,
    // false and `[]` entries in the fixture.
    EffectDefinition d;
    d.hfx_version = "1.0";
    d.id = "regenbogen";
    d.metadata.name = "Rainbow";
    d.metadata.author.name = "Glowmere";
    d.metadata.description = "Animated rainbow gradient";
    d.metadata.version = "1.0.0";
    d.metadata.created_at = "2024-01-01T00:00:00+00:00";
    d.metadata.updated_at = "2024-01-01T00:00:00+00:00";
    d.computation = BuiltInComputation{"regenbogen"};
    d.capabilities.category = EffectCategory::Animated;
    d.capabilities.animated = true;
    return d;
}

// lua_full.hfx: every optional present, all eight parameter kinds, escapes
// and non-ASCII texts.
inline EffectDefinition lua_full() {
    EffectDefinition d;
    d.hfx_version = "2";
    d.id = "sternenhimmel";
    // Byte escapes spell out the UTF-8 whatever the source encoding. A hex escape runs on while
    // hex digits follow, so the next character must not be one, as with the blank here.
    d.metadata.name = "Sternenhimmel \xE2\x80\x93 funkelnd";
    d.metadata.author = AuthorInfo{"Anna M\xC3\xBCller", "store-42", "https://example.org/anna"};
    d.metadata.description = std::string("Zeile 1\nZeile 2\t\"zitiert\" \\ Pfad \x01");
    d.metadata.detailed_description = "Ausf\xC3\xBChrlich: \xC3\x9C\xC2\xB0";
    d.metadata.version = "0.3.1";
    d.metadata.tags = {"sterne", "nacht"};
    d.metadata.license = "MIT";
    d.metadata.preview_image = "preview.png";
    d.metadata.preview_animation = "preview.gif";
    d.metadata.created_at = "2024-05-06T07:08:09.123+00:00";
    d.metadata.updated_at = "";
    // Tests address entries 0 and 1 by index, so new ones belong at the end. 9223372036854775807
    // is the largest signed 64-bit integer, which a double could not hold exactly. The curve kind
    // appears twice, the second time without points.
    d.parameter = {
        {"anzahl", "Anzahl", "Wie viele Sterne", "Pattern",
         IntegerConfig{12, -5, 9223372036854775807LL, 1, std::nullopt}, true},
        {"tempo", "Tempo", std::nullopt, std::nullopt, FloatConfig{0.1, 0.0, 10.0, 0.05, "Hz"}, true},
        {"spiegeln", "Spiegeln", std::nullopt, std::nullopt, BooleanConfig{false}, false},
        {"farbe", "Farbe", std::nullopt, "Color", ColorConfig{{1.0, 0.5, 0.25, 1.0}}, true},
        {"palette", "Palette", std::nullopt, "Colors",
         ColorPaletteConfig{{{0.0, {0.0, 0.0, 1.0, 1.0}}, {1.0, {1.0, 1.0, 1.0, 0.75}}}}, false},
        {"modus", "Modus", std::nullopt, std::nullopt, EnumConfig{"ruhig", {{"ruhig", "Ruhig"}, {"wild", "Wild"}}},
         false},
        {"zentrum", "Zentrum", std::nullopt, std::nullopt, Point2DConfig{{0.5, -1.5}}, true},
        {"kurve", "Kurve", std::nullopt, std::nullopt, CurveConfig{{{0.0, 0.0}, {1.0, 0.3}}}, false},
        {"leer", "Leer", std::nullopt, std::nullopt, CurveConfig{}, false},
    };
    d.computation = LuaComputation{
        "parallel = true\nfunction render()\n  for_each_led(function(i) set_led_rgb(i, 1, 0, 0) "
        "end)\nend\n"};
    d.capabilities.category = EffectCategory::Tool;
    d.capabilities.animated = true;
    d.capabilities.audio_reactive = true;
    d.capabilities.composite = false;
    d.capabilities.min_leds = 0;
    // `Strip1D` stands here twice on purpose: the list keeps order and duplicates, which a set
    // would lose.
    d.capabilities.dimensions = {EffectDimension::Strip1D, EffectDimension::Matrix2D, EffectDimension::Strip1D};
    return d;
}

}  // namespace glowmere::effects::testing
