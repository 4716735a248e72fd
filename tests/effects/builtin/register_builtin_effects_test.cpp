/*
 * Checks the list of built-in effects as a whole, not the exact picture of a single effect. The
 * tests walk builtin_effects(), create an effect through each entry's make() and render it on the
 * contexts from busy_context, either directly, through render_effect or through an instance built
 * from a definition. They pin down order and texts, registry filling, parameter lists, which
 * output entries are written, which positions are read, independence from earlier renders, and
 * heap use. Several tests tell written entries from unwritten ones by comparing with kUntouched,
 * so no effect may produce that value as a real pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "effects/effect_test_support.hpp"
#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/effect_registry.hpp"
#include "effects/instantiate_effect.hpp"
#include "support/allocation_counter.hpp"

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;
using namespace glowmere::effects::testing;

namespace {

// One expected row per effect. These are the texts the effect object itself reports; the catalogue
// keeps its own wording, for example "Matrix Test Pattern" here against "Matrix Testmuster" there,
// so a change in one does not belong in the other.
struct Identity {
    const char* id;
    const char* name;
    const char* description;
};

// Registration order with each effect's own identity texts.
const Identity kEffects[] = {
    {"volltonfarbe", "Solid Color", "Uniform color for all LEDs"},
    {"regenbogen", "Rainbow", "Colorful rainbow gradient that moves across the LEDs"},
    {"atmen", "Breathing", "Gentle brightness pulsing"},
    {"blitz", "Flash", "Strobe effect with adjustable frequency"},
    {"farbjagd", "Color Chase", "Running color segments across the LED strip"},
    {"feuer", "Fire", "Realistic fire effect with random flickering"},
    {"farbverlauf", "Gradient", "Linear color gradient between two colors"},
    {"funken", "Sparks", "Random sparks that flash and fade"},
    {"scanner", "Scanner", "Glowing dot moves back and forth with a trailing track"},
    {"plasma", "Plasma", "Psychedelic plasma pattern with overlaid waves"},
    {"welle", "Wave", "Running sine wave across the LED strip"},
    {"komet", "Comet", "Flying comet with a fading tail"},
    {"polizei", "Police", "Alternating blinking halves like police lights"},
    {"tropfen", "Drops", "Falling raindrops that flash and fade"},
    {"stroboskop", "Strobe", "Advanced strobe effect with various patterns"},
    {"farbwechsel", "Color Fade", "Smooth fade between colors – all LEDs the same"},
    {"matrix_test", "Matrix Test Pattern", "Diagnostic pattern for LED matrices (quadrants, circles, grid)"},
    {"plasma2d", "Plasma 2D", "Psychedelic 2D plasma with overlaid waves"},
    {"regenbogen2d", "Rainbow 2D", "2D rainbow with various directions"},
    {"welle2d", "Wave 2D", "Two-dimensional wave patterns with two colors"},
    {"licht_zur_musik", "Light to Music", "Audio-reactive effect: bass, mids and highs as color bands"},
    {"ringwellen2d", "Ring Waves 2D", "Overlapping ring waves from moving source points for LED matrices"},
};

// A named object rather than a temporary, because the allocation test takes its address to loop
// over "no parameters" and "given parameters" in the same way.
const fx::ParameterMap kNoParams;

// A context that is a matrix (2-D list) or a strip (empty 2-D list), with an
// audio snapshot so the music effect lights up too.
effects::RenderContext busy_context(std::size_t n, bool matrix) {
    // Time 1.37 is shared by both shapes, so a matrix and a strip of the same size differ in their
    // positions and not in their moment.
    auto ctx = matrix ? grid_context(n, 1, 1.37) : strip_context(n, 1.37);
    // Sets the count outright, so it is n for both shapes, also for n = 0. Tests that want count
    // and positions to disagree overwrite it afterwards.
    ctx.led_count = n;
    // The last member is the beat flag. With it set, the music effect adds its flash on top of the
    // three sound levels.
    ctx.audio = glowmere::audio::AudioLevels{0.3f, 0.2f, 0.1f, 0.4f, {}, true};
    return ctx;
}

}  // namespace

TEST(RegisterBuiltinEffects, OrderAndIdentityTexts) {
    const auto entries = fx::builtin_effects();
    // Must stop the test on a mismatch: the loop runs over entries but also indexes kEffects, and
    // a longer list would read past the end of the array.
    ASSERT_EQ(entries.size(), std::size(kEffects));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(kEffects[i].id);
        // The message counts from 1, so a wrong "atmen" is reported as position 3 although i is 2.
        EXPECT_EQ(entries[i].id, kEffects[i].id) << "position " << i + 1;
        const auto effect = entries[i].make();
        // The id stands both in the entry and in the effect it makes. If they drifted apart, an
        // effect would be found under one id and report another.
        EXPECT_EQ(effect->id(), kEffects[i].id);
        EXPECT_EQ(effect->name(), kEffects[i].name);
        EXPECT_EQ(effect->description(), kEffects[i].description);
    }
}

TEST(RegisterBuiltinEffects, FillsTheRegistryWithOneFactoryPerId) {
    fx::EffectRegistry registry;
    fx::register_builtin_effects(registry);
    EXPECT_EQ(registry.size(), 22u);
    for (const auto& e : kEffects) {
        // The lookup gives a pointer to the stored factory, or null for an unknown id, hence the
        // ASSERT before it is called.
        const fx::EffectFactory* factory = fx::effect_registry_find(registry, e.id);
        ASSERT_NE(factory, nullptr) << e.id;
        EXPECT_EQ((*factory)()->id(), e.id);
    }
    // Ids match exactly: a capital letter or a trailing space is enough to make the lookup fail.
    EXPECT_EQ(fx::effect_registry_find(registry, "Regenbogen"), nullptr);
    EXPECT_EQ(fx::effect_registry_find(registry, "regenbogen "), nullptr);

    // Filling again (or a second registry) gives the same entries.
    fx::register_builtin_effects(registry);
    // The count stays at 22 and does not become 44, so registering an id that is already present
    // adds no second entry.
    EXPECT_EQ(registry.size(), 22u);
}

// A definition naming a built-in effect becomes an instance that renders as
// the effect does and carries the effect's own parameter list.
TEST(RegisterBuiltinEffects, InstancesFromDefinitionsRenderTheEffect) {
    fx::EffectRegistry registry;
    fx::register_builtin_effects(registry);
    for (const auto& e : fx::builtin_effects()) {
        fx::EffectDefinition def;
        // The prefix keeps the definition's own id apart from the effect's id, so the effect can
        // only be found through the name in BuiltInComputation.
        def.id = "def-" + std::string(e.id);
        def.computation = fx::BuiltInComputation{std::string(e.id)};
        auto made = fx::instantiate_effect(registry, def);
        // Stops before made is dereferenced, since a failed result holds an error and no instance.
        ASSERT_TRUE(made.ok()) << e.id << ": " << made.error();
        // The definition was handed in without a parameter list, so equality here means that
        // instantiating it filled the list in from the effect.
        EXPECT_EQ((*made)->definition().parameter, e.make()->parameters()) << e.id;
        const auto ctx = busy_context(30, true);
        std::vector<fx::LinRgba> via_instance(30);
        (*made)->render(ctx, {}, via_instance);
        EXPECT_EQ(via_instance, render_effect(e.id, ctx)) << e.id;
    }
}

TEST(RegisterBuiltinEffects, ParametersAreFreshEqualLists) {
    for (const auto& e : fx::builtin_effects()) {
        const auto effect = e.make();
        // Not const, because its first id is overwritten below; second stays as it was returned.
        auto first = effect->parameters();
        const auto second = effect->parameters();
        EXPECT_EQ(first, second) << e.id;
        // Each built-in effect has at least one parameter, and first[0] below depends on that.
        ASSERT_FALSE(first.empty()) << e.id;
        first[0].id = "changed";
        // Asks the same effect again: a caller that edits its list must not change what later
        // callers get.
        EXPECT_NE(effect->parameters()[0].id, "changed") << e.id;
    }
}

// The output rule every effect shares: entries below both the LED count and
// the output length are written, nothing else, for strips and matrices.
TEST(RegisterBuiltinEffects, WritesExactlyBelowLedCountAndOutputLength) {
    // leds goes into the context and out is the length of the span, so the two limits can be
    // varied independently.
    struct Case {
        std::size_t leds;
        std::size_t out;
    };
    // Covers no LEDs, equal sizes, a span that is too long, one that is too short and an empty
    // one. For {12, 5} the buffer has 9 entries: 0 to 4 must be written, 5 to 8 must stay. For
    // {12, 20} it has 24: 12 to 19 stay because there are no such LEDs, 20 to 23 because they lie
    // outside the span.
    const Case cases[] = {{0, 8}, {1, 1}, {12, 12}, {12, 20}, {12, 5}, {12, 0}};
    for (const auto& e : fx::builtin_effects()) {
        for (bool matrix : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << e.id << " matrix=" << matrix << " leds=" << c.leds << " out=" << c.out);
                auto ctx = busy_context(c.leds, matrix);
                // The buffer is longer than the span handed over, to catch writes past it.
                std::vector<fx::LinRgba> buffer(c.out + 4, kUntouched);
                // Renders directly instead of through render_effect, because the span has to be
                // shorter than the buffer behind it.
                e.make()->render(ctx, {}, std::span<fx::LinRgba>(buffer.data(), c.out));
                const std::size_t written = std::min(c.leds, c.out);
                for (std::size_t i = 0; i < buffer.size(); ++i) {
                    if (i < written) {
                        // Black counts as written: what matters is that the marker is gone, not
                        // that the LED is lit.
                        EXPECT_NE(buffer[i], kUntouched) << "entry " << i << " not written";
                    } else {
                        EXPECT_EQ(buffer[i], kUntouched) << "entry " << i << " touched";
                    }
                }
            }
        }
    }
}

// A position list shorter than the LED count ends the loop of every effect
// that reads positions; the others fill all LEDs.
TEST(RegisterBuiltinEffects, ShortPositionListsEndTheLoop) {
    // These give all LEDs one colour or, for the music effect, work from the index over the LED
    // count. An effect that starts or stops reading positions has to move out of or into this set.
    const std::set<std::string> position_free = {"volltonfarbe", "farbwechsel", "atmen", "blitz", "licht_zur_musik"};
    for (const auto& e : fx::builtin_effects()) {
        for (bool matrix : {false, true}) {
            SCOPED_TRACE(testing::Message() << e.id << " matrix=" << matrix);
            auto ctx = busy_context(6, matrix);  // six positions ...
            ctx.led_count = 10;                  // ... for ten LEDs
            const auto out = render_effect(e.id, ctx);
            const std::size_t written = position_free.count(std::string(e.id)) ? 10 : 6;
            for (std::size_t i = 0; i < out.size(); ++i) {
                // One comparison checks both directions. With 6 positions, entry 5 must differ
                // from kUntouched and entry 6 must equal it; for a position-free effect all ten
                // must differ.
                EXPECT_EQ(out[i] == kUntouched, i >= written) << "entry " << i;
            }
        }
    }
    // Without any position list, only the position-free effects write.
    effects::RenderContext bare;
    bare.led_count = 4;
    for (const auto& e : fx::builtin_effects()) {
        const auto out = render_effect(e.id, bare);
        // Looking at the last entry is enough to tell an effect that ran through all four LEDs
        // from one that ended at once.
        EXPECT_EQ(out[3] == kUntouched, position_free.count(std::string(e.id)) == 0) << e.id;
    }
}

// The sixteen strip effects read only the 1-D positions, also on a matrix.
TEST(RegisterBuiltinEffects, StripEffectsIgnoreTwoDimensionalPositions) {
    // The music effect is listed although it reads no positions at all, so that the strip family
    // left over is 22 - 6 = 16.
    const std::set<std::string> matrix_family = {"matrix_test", "plasma2d",     "regenbogen2d",
                                                 "welle2d",     "ringwellen2d", "licht_zur_musik"};
    const auto strip = strip_context(40, 2.345);
    // A copy, so time and 1-D positions are identical and the added 2-D list is the only
    // difference that could change a pixel.
    auto matrix = strip;
    auto points = std::make_shared<std::vector<effects::Position2D>>();
    // Scatters the points over the unit square with x repeating every 7 and y every 5 LEDs, so
    // they do not follow the strip order. LED 8, for example, lies at (1/6, 3/4).
    for (std::size_t i = 0; i < 40; ++i) points->push_back({float(i % 7) / 6.0f, float(i % 5) / 4.0f});
    matrix.positions = points;
    std::size_t strip_effects = 0;
    for (const auto& e : fx::builtin_effects()) {
        if (matrix_family.count(std::string(e.id))) {
            continue;
        }
        ++strip_effects;
        EXPECT_EQ(render_effect(e.id, matrix), render_effect(e.id, strip)) << e.id;
    }
    // Catches a misspelled id in the set, which would otherwise let a matrix effect slip into the
    // comparison, and a new effect that was not sorted into a family.
    EXPECT_EQ(strip_effects, 16u);
}

// Effects hold nothing between renders: two instances, and renders in any
// order, give the same pixels.
TEST(RegisterBuiltinEffects, RendersArePureFunctionsOfTheirInputs) {
    for (const auto& e : fx::builtin_effects()) {
        SCOPED_TRACE(e.id);
        const auto one = e.make();
        const auto two = e.make();
        auto ctx = busy_context(40, true);
        std::vector<fx::LinRgba> a(40), b(40), scratch(40);
        one->render(ctx, {}, a);
        auto later = ctx;
        later.time = 99.0;
        // Jumps far ahead in time between two renders of the same moment. Anything the instance
        // remembered from this frame would show up in its next render of ctx.
        one->render(later, {}, scratch);
        // The second instance has rendered nothing before, so it stands for a fresh start.
        two->render(ctx, {}, b);
        EXPECT_EQ(a, b);
        one->render(ctx, {}, scratch);
        EXPECT_EQ(a, scratch);
    }
}

// Once warm, a render allocates nothing: no per-LED or per-frame heap use,
// parameters given or not.
TEST(RegisterBuiltinEffects, RenderAllocatesNothing) {
    // Calls the allocation functions directly, since a compiler may leave out a matching pair of
    // new and delete expressions. The difference of 1 also shows that only the allocation is
    // counted, not the release.
    const long probe = glowmere::testing::allocation_count();
    ::operator delete(::operator new(16));
    // An ASSERT, because with a counter that never moves every check for 0 below would pass
    // without proving anything.
    ASSERT_EQ(glowmere::testing::allocation_count() - probe, 1) << "the counter sees allocations";

    // Mixes floats, a colour, an enum, integers and a bool under ids that different effects read.
    // It is built once out here because filling the map may allocate.
    const auto given = params({{"geschwindigkeit", 2.0},
                               {"farbe", rgb(0.2f, 0.4f, 0.6f)},
                               {"muster", fx::EnumValue{"zufall"}},
                               {"modus", 3.0},
                               {"quellen", std::int64_t{6}},
                               {"segmente", std::int64_t{4}},
                               {"spiegel", true}});
    for (const auto& e : fx::builtin_effects()) {
        const auto effect = e.make();
        for (bool matrix : {false, true}) {
            auto ctx = busy_context(64, matrix);
            std::vector<fx::LinRgba> out(64);
            for (const fx::ParameterMap* p : {&kNoParams, &given}) {
                // The warm-up render: whatever is set up on first use happens before the counter
                // is read.
                effect->render(ctx, *p, out);
                const long before = glowmere::testing::allocation_count();
                for (int frame = 0; frame < 3; ++frame) {
                    // Moves on so the measured frames are not repeats of the warm-up: 1.47, 1.57
                    // and 1.67 in the first pass. The second parameter set carries on from there.
                    ctx.time += 0.1;
                    effect->render(ctx, *p, out);
                }
                EXPECT_EQ(glowmere::testing::allocation_count() - before, 0) << e.id << " matrix=" << matrix;
            }
        }
    }
}
