// The check a new effect passes before it may become a live slot, called
// directly: a built-in effect passes at once, a script's first frame is
// rendered with the slot's start values, and one that does not end within
// the frame budget is refused with the effect layer's text.
// (Budget, LED count and start values through prepare_effect: live_slot_admission_test.)

#include "operations/live_slot_trial.hpp"

#include <gtest/gtest.h>

#include <string>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/instantiate_effect.hpp"
#include "effects/scripted_effect_definition.hpp"
#include "engine/script_budget.hpp"
#include "operations/builtin_effect_definition.hpp"

namespace effects = glowmere::effects;
namespace engine = glowmere::engine;
namespace operations = glowmere::operations;

namespace {

effects::EffectInstancePtr made(const effects::EffectDefinition& definition) {
    effects::EffectRegistry registry;
    effects::register_builtin_effects(registry);
    auto instance = effects::instantiate_effect(registry, definition);
    EXPECT_TRUE(instance.ok());
    return std::move(instance).value();
}

effects::EffectDefinition script(const char* source) {
    return effects::scripted_effect_definition({"Custom Lua Script", "User", "Custom Lua Script Effect", {"lua"}},
                                               source, {});
}

}  // namespace

TEST(LiveSlotTrial, OnlyAFirstFrameThatDoesNotEndIsRefused) {
    engine::LiveSlotGate gate;
    gate.publish_frame(10, 60);
    struct Case {
        const char* source;  // null: a built-in effect
        bool passes;
    };
    const Case cases[] = {
        {nullptr, true},
        {"function render() set_led_rgb(0, 1, 0, 0) end", true},
        {"function render() error('boom') end", true},  // an ordinary runtime error is no refusal
        {"function render() while true do end end", false},
    };
    for (const auto& c : cases) {
        auto instance = made(c.source ? script(c.source) : operations::builtin_effect_definition("feuer"));
        auto tried = operations::try_before_live_slot(gate, *instance, {});
        EXPECT_EQ(tried.ok(), c.passes) << (c.source ? c.source : "feuer");
        if (!c.passes && !tried.ok()) {
            EXPECT_EQ(tried.error(),
                      "Lua script refused: its first render() did not finish within the frame budget of " +
                          std::to_string(engine::script_render_budget(60).count()) + " ms");
        }
    }
}

TEST(LiveSlotTrial, TheStartValuesAreTheOnesRendered) {
    engine::LiveSlotGate gate;
    gate.publish_frame(10, 60);
    // An undeclared value is the global of its own name.
    auto looping_when_set = made(script("function render() while go do end end"));
    effects::ParameterMap go;
    go.emplace("go", true);
    EXPECT_FALSE(operations::try_before_live_slot(gate, *looping_when_set, go).ok());
    EXPECT_TRUE(
        operations::try_before_live_slot(gate, *made(script("function render() while go do end end")), {}).ok());
}
