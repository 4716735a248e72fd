// Each built-in effect's parameter list in its compact JSON form, against
// text written down from the effect's parameter table.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/parameter_definition_json.hpp"

namespace fx = glowmere::effects;

namespace {

using Text = std::string;

// A null pointer becomes the bare word null, anything else a quoted string. Nothing is escaped
// here or in def(), so the texts passed in must not contain quotes or backslashes.
Text quoted_or_null(const char* s) { return s ? Text("\"") + s + "\"" : Text("null"); }

// One definition: id, name, description, group (nullptr: none), type, automatable.
Text def(const char* id, const char* name, const char* description, const char* group, const Text& type,
         bool automatable) {
    // Starting with a Text makes the + signs join strings, as two plain literals cannot be added.
    // The result is compared as text, so the order of the keys is part of what is tested. `type`
    // is inserted as it is and must already be a JSON object, made by one of the helpers below.
    return Text("{\"id\":\"") + id + "\",\"name\":\"" + name + "\",\"description\":\"" + description +
           "\",\"group\":" + quoted_or_null(group) + ",\"param_type\":" + type +
           ",\"automatable\":" + (automatable ? "true" : "false") + "}";
}

// `rgba` is a finished JSON array of four numbers: red, green, blue and alpha.
Text color(const char* rgba) { return Text("{\"type\":\"Color\",\"config\":{\"default\":") + rgba + "}}"; }
// Numbers are passed as text so that their spelling is tested too: a whole float must appear as
// 1.0, not as 1. flt("5.0", "1.0", "25.0", "0.5", "Hz") gives a default of 5.0 with the unit "Hz",
// and leaving the unit out gives null.
Text flt(const char* d, const char* min, const char* max, const char* step, const char* unit = nullptr) {
    return Text("{\"type\":\"Float\",\"config\":{\"default\":") + d + ",\"min\":" + min + ",\"max\":" + max +
           ",\"step\":" + step + ",\"unit\":" + quoted_or_null(unit) + "}}";
}
// Has the same keys as flt(), but its numbers are written without a decimal point, and the unit is
// fixed to null because no integer parameter below has one.
Text integer(const char* d, const char* min, const char* max, const char* step) {
    return Text("{\"type\":\"Integer\",\"config\":{\"default\":") + d + ",\"min\":" + min + ",\"max\":" + max +
           ",\"step\":" + step + ",\"unit\":null}}";
}
// Takes no argument because the switches in these lists all start as false.
Text boolean() { return "{\"type\":\"Boolean\",\"config\":{\"default\":false}}"; }

Text list(std::initializer_list<Text> defs) {
    Text out = "[";
    // The comma depends on the length: after the opening bracket alone it is 1, so the first
    // definition gets none and each later one does. No definitions at all give "[]".
    for (const auto& d : defs) out += (out.size() > 1 ? "," : "") + d;
    return out + "]";
}

// Keyed by effect id. The order of the effects plays no part, but the order of the definitions
// within a list does, since each list is compared as one string.
std::map<std::string, Text> expected_lists() {
    std::map<std::string, Text> m;
    // The only definition without a group, so this entry covers the null written for it.
    m["volltonfarbe"] =
        list({def("farbe", "Color", "The color applied to all LEDs", nullptr, color("[1.0,0.0,0.0,1.0]"), true)});
    // The three colors are separate parameters in a fixed order and not a list of colors. The
    // lowest speed is 0.05, above zero, so the range has no standstill.
    m["farbwechsel"] = list({
        def("farbe_a", "Color 1", "First color", "Colors", color("[1.0,0.0,0.0,1.0]"), true),
        def("farbe_b", "Color 2", "Second color", "Colors", color("[0.0,1.0,0.0,1.0]"), true),
        def("farbe_c", "Color 3", "Third color", "Colors", color("[0.0,0.0,1.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "How fast colors change", "Animation", flt("0.5", "0.05", "3.0", "0.05"), true),
    });
    m["atmen"] = list({
        def("farbe", "Color", "Base color of the breathing effect", "Color", color("[0.0,0.5,1.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "Breathing rate – how fast the pulsing is", "Animation",
            flt("1.0", "0.1", "5.0", "0.1"), true),
        def("min_helligkeit", "Minimum Brightness", "Lowest brightness – prevents complete switch-off", "Brightness",
            flt("0.05", "0.0", "0.5", "0.01"), true),
    });
    // The speed may be 0.0 and starts there, which its description calls static. The mirror switch
    // is not automatable, and the same goes for the other boolean parameters in these lists.
    m["farbverlauf"] = list({
        def("farbe_a", "Color A", "Start color of the gradient", "Colors", color("[1.0,0.0,0.0,1.0]"), true),
        def("farbe_b", "Color B", "End color of the gradient", "Colors", color("[0.0,0.0,1.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "Animation speed (0 = static)", "Animation", flt("0.0", "0.0", "5.0", "0.1"),
            true),
        def("spiegel", "Mirror", "Mirrors the gradient symmetrically", "Pattern", boolean(), false),
    });
    // `segmente` is a float here with steps of 0.5, so its default reads 1.0. In farbjagd a
    // parameter of the same id is an integer.
    m["regenbogen"] = list({
        def("geschwindigkeit", "Speed", "How fast the rainbow moves", "Animation", flt("1.0", "0.1", "10.0", "0.1"),
            true),
        def("segmente", "Segments", "Number of rainbow cycles across the entire LED run", "Pattern",
            flt("1.0", "0.5", "5.0", "0.5"), true),
        def("spiegel", "Mirror", "Mirrors the pattern symmetrically around the center", "Pattern", boolean(), false),
    });
    // The frequency carries the unit "Hz", while the duty cycle is a bare fraction and has null.
    // At the defaults a period lasts 0.2 s and the light is on for 0.1 s of it.
    m["blitz"] = list({
        def("farbe", "Color", "Color of the flash", "Color", color("[1.0,1.0,1.0,1.0]"), true),
        def("frequenz", "Frequency", "Flash frequency in Hertz (flashes per second)", "Timing",
            flt("5.0", "1.0", "25.0", "0.5", "Hz"), true),
        def("tastverhaeltnis", "Duty Cycle",
            "Fraction of on-time per period (0.1 = short flash, 0.9 = almost constant)", "Timing",
            flt("0.5", "0.1", "0.9", "0.05"), true),
    });
    // The only enum, so its type is written out here without a helper. The default is the `value`
    // of an option, not its label, and the options are compared in the order shown. The duty cycle
    // has the same id as in blitz but another default and lower limit, so the two definitions
    // cannot be shared.
    m["stroboskop"] = list({
        def("farbe", "Color", "Flash color", "Colors", color("[1.0,1.0,1.0,1.0]"), true),
        def("frequenz", "Frequency", "Flash frequency in Hz", "Animation", flt("5.0", "0.5", "25.0", "0.5", "Hz"),
            true),
        def("muster", "Pattern", "Type of flash pattern", "Pattern",
            "{\"type\":\"Enum\",\"config\":{\"default\":\"voll\",\"options\":["
            "{\"value\":\"voll\",\"label\":\"Full\"},"
            "{\"value\":\"alternierend\",\"label\":\"Alternating\"},"
            "{\"value\":\"zufall\",\"label\":\"Random\"},"
            "{\"value\":\"welle\",\"label\":\"Wave\"}]}}",
            false),
        def("tastverhaeltnis", "Duty Cycle", "On-time relative to the total period", "Animation",
            flt("0.3", "0.05", "0.9", "0.05"), true),
    });
    // The defaults are blue on the left and red on the right. Swapping them would still be valid
    // JSON and would be caught only by this comparison.
    m["polizei"] = list({
        def("farbe_a", "Color Left", "Color of the left half", "Colors", color("[0.0,0.0,1.0,1.0]"), true),
        def("farbe_b", "Color Right", "Color of the right half", "Colors", color("[1.0,0.0,0.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "Blink frequency", "Animation", flt("3.0", "0.5", "10.0", "0.5"), true),
    });
    // `frequenz` counts wave crests along the strip here, not flashes per second, so it has no
    // unit.
    m["welle"] = list({
        def("farbe", "Color", "Color of the wave", "Colors", color("[0.0,0.5,1.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "How fast the wave moves", "Animation", flt("1.0", "0.1", "10.0", "0.1"), true),
        def("frequenz", "Frequency", "Number of wave crests across the strip", "Pattern",
            flt("2.0", "0.5", "10.0", "0.5"), true),
        def("min_helligkeit", "Min Brightness", "Minimum brightness in the wave trough", "Colors",
            flt("0.0", "0.0", "0.5", "0.05"), true),
    });
    // `segmente` is an integer, so its default must read 3 and not 3.0.
    m["farbjagd"] = list({
        def("farbe_a", "Color A", "First color of the alternating pattern", "Colors", color("[1.0,0.0,0.0,1.0]"), true),
        def("farbe_b", "Color B", "Second color of the alternating pattern", "Colors", color("[0.0,0.0,1.0,1.0]"),
            true),
        def("geschwindigkeit", "Speed", "How fast the color segments move across the strip", "Animation",
            flt("1.0", "0.1", "10.0", "0.1"), true),
        def("segmente", "Segments", "Number of visible color transitions across the whole strip", "Pattern",
            integer("3", "1", "20", "1"), true),
    });
    // The tail's range stops at 0.9, short of the full length. The direction is a switch of its
    // own because the speed starts at 0.2 and has no negative values.
    m["komet"] = list({
        def("farbe", "Color", "Color of the comet", "Colors", color("[0.0,0.8,1.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "Flight speed of the comet", "Animation", flt("1.5", "0.2", "8.0", "0.1"),
            true),
        def("schweif", "Tail", "Length of the tail", "Pattern", flt("0.4", "0.05", "0.9", "0.05"), true),
        def("umkehren", "Reverse Direction", "Comet flies in the opposite direction", "Animation", boolean(), false),
    });
    // The id `track` belongs to the parameter shown as "Trail". The id and the name are compared
    // separately, so a change to one without the other is noticed.
    m["scanner"] = list({
        def("farbe", "Color", "Color of the glowing dot", "Colors", color("[1.0,0.0,0.0,1.0]"), true),
        def("geschwindigkeit", "Speed", "How fast the dot moves", "Animation", flt("1.0", "0.1", "5.0", "0.1"), true),
        def("breite", "Width", "Width of the glowing dot", "Pattern", flt("0.15", "0.02", "0.5", "0.01"), true),
        def("track", "Trail", "Length of the trailing glow", "Pattern", flt("0.3", "0.0", "0.8", "0.05"), true),
    });
    // Saturation and brightness both start at their upper limit of 1.0. Their lower limits differ:
    // saturation reaches 0.0, brightness stops at 0.1.
    m["plasma"] = list({
        def("geschwindigkeit", "Speed", "Animation speed", "Animation", flt("1.0", "0.1", "5.0", "0.1"), true),
        def("skala", "Scale", "Size of the plasma pattern", "Pattern", flt("1.0", "0.2", "5.0", "0.1"), true),
        def("saettigung", "Saturation", "Color saturation of the plasma", "Colors", flt("1.0", "0.0", "1.0", "0.05"),
            true),
        def("helligkeit", "Brightness", "Overall brightness", "Colors", flt("1.0", "0.1", "1.0", "0.05"), true),
    });
    // The background is a color like the sparks, black with an alpha of 1.0 by default, and can be
    // automated too.
    m["funken"] = list({
        def("farbe", "Color", "Color of the sparks", "Colors", color("[1.0,1.0,1.0,1.0]"), true),
        def("dichte", "Density", "How many sparks are visible at once", "Pattern", flt("0.3", "0.05", "1.0", "0.05"),
            true),
        def("geschwindigkeit", "Speed", "How fast the sparks change", "Animation", flt("3.0", "0.5", "20.0", "0.5"),
            true),
        def("hintergrund", "Background", "Background color between the sparks", "Colors", color("[0.0,0.0,0.0,1.0]"),
            true),
    });
    // Only `rate` has a unit. The fade has a similar range but no "Hz", so its unit must be null.
    m["tropfen"] = list({
        def("farbe", "Color", "Color of the drops", "Colors", color("[0.2,0.5,1.0,1.0]"), true),
        def("rate", "Rate", "How many drops fall per second", "Animation", flt("3.0", "0.5", "15.0", "0.5", "Hz"),
            true),
        def("verblassen", "Fade", "How fast the drops fade", "Animation", flt("2.0", "0.5", "8.0", "0.5"), true),
        def("groesse", "Size", "Radius of each drop", "Pattern", flt("0.05", "0.01", "0.2", "0.01"), true),
    });
    // The intensity ends at 1.0 but starts at 0.7, unlike the brightness of the plasma effects.
    // Its description also has a dash that is expected unescaped.
    m["feuer"] = list({
        def("intensitaet", "Intensity", "Overall brightness of the fire – higher values mean a brighter fire", "Fire",
            flt("0.7", "0.1", "1.0", "0.05"), true),
        def("geschwindigkeit", "Speed", "How fast the fire flickers", "Animation", flt("1.0", "0.1", "5.0", "0.1"),
            true),
    });
    // The mode is a float and not an enum: with limits 0.0 and 3.0 and a step of 1.0 it has the
    // four values that its description lists. It cannot be automated, and neither can the two
    // colors here, although colors can in the other lists.
    m["welle2d"] = list({
        def("geschwindigkeit", "Speed", "Wave speed", "Animation", flt("1.0", "0.0", "5.0", "0.1"), true),
        def("modus", "Mode", "0=Ripple, 1=Cross, 2=Diagonal, 3=Twirl", "Pattern", flt("0.0", "0.0", "3.0", "1.0"),
            false),
        def("frequenz", "Frequency", "Wave density", "Pattern", flt("3.0", "1.0", "12.0", "0.5"), true),
        def("farbe1", "Color 1", "First color", "Colors", color("[0.0,0.5,1.0,1.0]"), false),
        def("farbe2", "Color 2", "Second color", "Colors", color("[1.0,0.0,0.5,1.0]"), false),
    });
    // The mode follows the scheme of welle2d with its own four names. The speed may go down to
    // 0.0, where regenbogen stops at 0.1.
    m["regenbogen2d"] = list({
        def("geschwindigkeit", "Speed", "Animation speed", "Animation", flt("1.0", "0.0", "5.0", "0.1"), true),
        def("modus", "Mode", "0=Diagonal, 1=Radial, 2=Spiral, 3=Diamond", "Pattern", flt("0.0", "0.0", "3.0", "1.0"),
            false),
        def("segmente", "Segments", "Number of rainbow repetitions", "Pattern", flt("1.0", "0.5", "5.0", "0.5"), true),
    });
    // Shares most ids with plasma, but the scale has other limits and a default of 2.0 instead of
    // 1.0, so the lists are kept apart.
    m["plasma2d"] = list({
        def("geschwindigkeit", "Speed", "Animation speed", "Animation", flt("1.0", "0.1", "5.0", "0.1"), true),
        def("skala", "Scale", "Size of the pattern", "Pattern", flt("2.0", "0.5", "8.0", "0.1"), true),
        def("komplexitaet", "Complexity", "Number of overlaid waves", "Pattern", flt("1.0", "0.0", "1.0", "0.05"),
            true),
        def("saettigung", "Saturation", "Color saturation", "Colors", flt("1.0", "0.0", "1.0", "0.05"), true),
        def("helligkeit", "Brightness", "Overall brightness", "Colors", flt("1.0", "0.1", "1.0", "0.05"), true),
    });
    // With two parameters and no color, this list holds just the speed and a mode from 0.0 to 3.0.
    m["matrix_test"] = list({
        def("geschwindigkeit", "Speed", "Animation speed", "Animation", flt("1.0", "0.0", "5.0", "0.1"), true),
        def("modus", "Mode", "0=Quadrants, 1=Diagonal, 2=Circles, 3=Grid", "Pattern", flt("0.0", "0.0", "3.0", "1.0"),
            false),
    });
    // The unit is the degree sign, which must come out as plain UTF-8 like the dashes in the
    // descriptions. The number of sources is an integer and is not automatable, while the hue is a
    // float from 0.0 to 360.0.
    m["ringwellen2d"] = list({
        def("geschwindigkeit", "Speed", "Animation speed", "Animation", flt("1.0", "0.1", "5.0", "0.1"), true),
        def("quellen", "Ring Sources", "Number of active wave points (1–6)", "Pattern", integer("3", "1", "6", "1"),
            false),
        def("schaerfe", "Sharpness", "Ring width / wavelength", "Pattern", flt("5.0", "1.0", "10.0", "0.5"), true),
        def("farbversatz", "Color Offset", "Base hue (0–360°)", "Colors", flt("180.0", "0.0", "360.0", "1.0", "°"),
            true),
    });
    // The three colors are in the group "Color", not "Colors" as in most lists. Groups are
    // compared letter by letter, so the difference has to stay in step with the effect's table.
    m["licht_zur_musik"] = list({
        def("geschwindigkeit", "Speed", "Base speed of the animations", "Animation", flt("1.0", "0.1", "5.0", "0.1"),
            true),
        def("empfindlichkeit", "Sensitivity", "Sensitivity of the audio reaction", "Audio",
            flt("5.0", "0.5", "100.0", "0.5"), true),
        def("bass_farbe", "Bass Color", "Color for low frequencies", "Color", color("[1.0,0.0,0.2,1.0]"), true),
        def("mitten_farbe", "Mids Color", "Color for mid frequencies", "Color", color("[0.0,1.0,0.4,1.0]"), true),
        def("hoehen_farbe", "Highs Color", "Color for high frequencies", "Color", color("[0.0,0.3,1.0,1.0]"), true),
    });
    return m;
}

}  // namespace

TEST(BuiltinParameters, EachListMatchesItsTableAsCompactJson) {
    const auto expected = expected_lists();
    // Equal sizes, together with the lookup of each id below, mean that an effect without an
    // expected list and a list without its effect both fail, as long as ids are unique.
    ASSERT_EQ(expected.size(), fx::builtin_effects().size());
    for (const auto& e : fx::builtin_effects()) {
        // The id is turned into a std::string because the map's keys are strings and its default
        // comparison does not accept other types.
        const auto it = expected.find(std::string(e.id));
        // Ends the test before the iterator is used, since reading end() would be undefined.
        ASSERT_NE(it, expected.end()) << e.id;
        // make() creates a new effect whose temporary lives until the end of this statement, so
        // its parameters can still be read while they are turned into JSON.
        EXPECT_EQ(fx::parameter_definitions_to_compact_json(e.make()->parameters()), it->second) << e.id;
    }
}
