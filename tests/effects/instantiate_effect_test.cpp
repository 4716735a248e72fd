/*
 * Turns effect definitions into running instances and checks what comes out, first with a small
 * registry holding one test effect, then with the full set of built-ins. A definition names its
 * effect by id; instantiate_effect finds it in the registry, and the instance then carries that
 * effect's own parameter list. Rendering through the instance must reach the effect with the
 * caller's parameters and buffer. An id that is not registered gives an error text instead of an
 * instance.
 */
#include <gtest/gtest.h>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/instantiate_effect.hpp"
#include "effects/parameter_getters.hpp"

namespace fx = glowmere::effects;
namespace effects = glowmere::effects;

namespace {

// Paints every LED it may touch with its `level` parameter.
class LevelEffect final : public fx::Effect {
public:
    std::string_view id() const override { return "pegel"; }
    std::string_view name() const override { return "Level"; }
    std::string_view description() const override { return "Sets every LED to one level"; }
    // The tests rely on this list having exactly one entry with the id "level", which marks it as
    // the effect's own.
    std::vector<fx::ParameterDefinition> parameters() const override {
        return {fx::ParameterDefinition{
            "level", "Level", std::nullopt, std::string("Brightness"),
            fx::FloatConfig{.default_value = 0.5, .min = 0.0, .max = 1.0, .step = 0.01, .unit = std::nullopt}, true}};
    }
    void render(const effects::RenderContext& ctx, const fx::ParameterMap& params,
                std::span<fx::LinRgba> out) const override {
        // A map without a usable "level" falls back to 0.5, the same number as the declared
        // default.
        const float level = static_cast<float>(fx::param_get_f64(params, "level").value_or(0.5));
        // Bounded by both the LED count and the buffer, so neither a short buffer nor a long one
        // is written past the smaller limit.
        for (std::size_t i = 0; i < ctx.led_count && i < out.size(); ++i) {
            out[i] = fx::LinRgba{level, level, level, 1.0f, 0.0f, 0.5f};
        }
    }
};

fx::EffectRegistry level_registry() {
    fx::EffectRegistry registry;
    fx::effect_registry_insert(registry, "pegel", [] { return std::make_unique<LevelEffect>(); });
    return registry;
}

fx::EffectDefinition builtin_definition(std::string effect_id) {
    fx::EffectDefinition def;
    def.hfx_version = "1.0";
    // Copies the id before the next line moves from it; the other way round the definition's own
    // id could end up empty.
    def.id = effect_id;
    def.computation = fx::BuiltInComputation{std::move(effect_id)};
    return def;
}

}  // namespace

TEST(InstantiateEffect, BuiltInTakesTheEffectsOwnParameterList) {
    const auto registry = level_registry();
    // Carries a parameter the effect does not declare. The finished instance must list "level"
    // alone, so the definition's list is replaced, not merged.
    auto stale = builtin_definition("pegel");
    stale.parameter.push_back(
        fx::ParameterDefinition{"alt", "Alt", std::nullopt, std::nullopt, fx::BooleanConfig{true}, false});
    for (auto def : {builtin_definition("pegel"), stale}) {
        auto made = fx::instantiate_effect(registry, def);
        ASSERT_TRUE(made.ok()) << made.error();
        const auto& instance = *made;
        ASSERT_EQ(instance->definition().parameter.size(), 1u);
        EXPECT_EQ(instance->definition().parameter[0].id, "level");
        EXPECT_EQ(instance->definition().id, "pegel");
        EXPECT_FALSE(instance->take_error().has_value());
    }
}

TEST(InstantiateEffect, BuiltInRendersOnlyWithinLedCountAndOutput) {
    const auto registry = level_registry();
    auto made = fx::instantiate_effect(registry, builtin_definition("pegel"));
    ASSERT_TRUE(made.ok());
    effects::RenderContext ctx;
    // Two LEDs in a buffer of four: the last two pixels must stay blank. The level 0.25 is exact
    // in float, so plain equality holds.
    ctx.led_count = 2;
    std::vector<fx::LinRgba> out(4, fx::kBlankPixel);
    fx::ParameterMap params;
    fx::insert_parameter_value(params, "level", 0.25);
    (*made)->render(ctx, params, out);
    EXPECT_EQ(out[0], (fx::LinRgba{0.25f, 0.25f, 0.25f, 1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[2], fx::kBlankPixel);
    EXPECT_EQ(out[3], fx::kBlankPixel);
    EXPECT_FALSE((*made)->take_error().has_value());
}

TEST(InstantiateEffect, UnknownBuiltInQuotesTheIdAsSpelt) {
    const auto registry = level_registry();
    // Lookup is exact: another case, a trailing space and an empty id all miss, and the message
    // repeats each as given.
    for (std::string id : {"Pegel", "pegel ", "", "feuer"}) {
        auto made = fx::instantiate_effect(registry, builtin_definition(id));
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error(), "Unbekannter Built-in-Effekt: '" + id + "'");
    }
}

TEST(InstantiateEffect, EveryRegisteredBuiltInGetsItsOwnParameters) {
    fx::EffectRegistry registry;
    fx::register_builtin_effects(registry);
    // Registering or removing a built-in means changing this count as well.
    ASSERT_EQ(registry.size(), 22u);
    for (const auto& entry : fx::builtin_effects()) {
        auto made = fx::instantiate_effect(registry, builtin_definition(std::string(entry.id)));
        ASSERT_TRUE(made.ok()) << entry.id << ": " << made.error();
        // entry.make() builds a separate effect, so the instance's list is compared with what the
        // effect itself declares.
        EXPECT_EQ((*made)->definition().parameter, entry.make()->parameters()) << entry.id;
        EXPECT_FALSE((*made)->take_error().has_value());
    }
    EXPECT_EQ(fx::instantiate_effect(registry, builtin_definition("Regenbogen")).error(),
              "Unbekannter Built-in-Effekt: 'Regenbogen'");
}
