// What a live slot passes before it reaches the render loop: the slot cap
// and a script's first-frame trial.
#include <gtest/gtest.h>

#include <chrono>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/scripted_effect_definition.hpp"
#include "engine/render_queue.hpp"
#include "engine/script_budget.hpp"
#include "operations/builtin_effect_definition.hpp"
#include "operations/effect_operations.hpp"
#include "operations/slot_counter.hpp"

using namespace glowmere;
using namespace glowmere::operations;

namespace {

// Follows an effect from the request to the render queue. The tests keep the receiver and the gate
// that services_on wires into the services, so they can play the render loop: drain the queue, or
// publish an LED count and frame rate. start_effect is used for the slot cap, and prepare_effect
// for the trial frame of a script, which must be preceded by a publish_frame call when the budget
// or LED count matters.
effects::EffectDefinition script(std::string source) {
    return effects::scripted_effect_definition({"S", "T", "D", {}}, std::move(source), {});
}

// The render link and the built-in effects must be in init before it is moved into make_services.
// The gate is shared so that the test sees the same counts as the services.
ServicesHandle services_on(engine::RenderSender sender, std::shared_ptr<engine::LiveSlotGate> gate) {
    ServicesInit init;
    init.render = RenderLink(std::move(sender), std::move(gate));
    effects::register_builtin_effects(init.effect_registry);
    return make_services(std::move(init));
}

// A list with one fixture makes this a targeted start, the kind that the cap counts. An absent
// list means a start for everything.
LiveSlotStart targeted(std::string fixture) {
    return LiveSlotStart{builtin_effect_definition("regenbogen"),
                         "regenbogen",
                         std::vector<std::string>{std::move(fixture)},
                         {},
                         "slot-",
                         StartAnnouncement::Effect};
}

}  // namespace

TEST(LiveSlotAdmission, StartsPastTheCapAreRefusedBeforeTheyTakeANumberOrTheQueue) {
    auto [sender, receiver] = engine::make_render_queue();
    // With a cap of 2, the starts for F1 and F2 use up both places while nobody drains the queue.
    auto gate = std::make_shared<engine::LiveSlotGate>(2);
    auto services = services_on(sender, gate);
    ASSERT_TRUE(start_effect(*services, targeted("F1")).ok());
    ASSERT_TRUE(start_effect(*services, targeted("F2")).ok());

    // Reading the counter also takes a number. If the refused start took none, the next read is
    // before + 1; had it taken one, it would be before + 2.
    const auto before = take_slot_number();
    const auto refused = start_effect(*services, targeted("F3"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::SlotLimit);
    EXPECT_EQ(take_slot_number(), before + 1);  // no number was used up in between

    // A start without targets replaces every slot: never refused.
    EXPECT_TRUE(start_effect(*services, LiveSlotStart{builtin_effect_definition("regenbogen"),
                                                      "regenbogen",
                                                      std::nullopt,
                                                      {},
                                                      "slot-",
                                                      StartAnnouncement::Effect})
                    .ok());

    // Once the render loop has taken the starts (here: dropped them), their places are free.
    while (engine::try_recv_render_command(receiver).status == engine::RecvStatus::Message) {
    }
    // Each received command is destroyed at once, which gives its place back. With the count at
    // zero, F3 is accepted although it was refused before.
    EXPECT_EQ(gate->on_their_way(), 0u);
    EXPECT_TRUE(start_effect(*services, targeted("F3")).ok());
}

TEST(LiveSlotAdmission, AScriptWhoseFirstFrameNeverEndsIsRefusedAtTheLoopsFrameBudget) {
    auto [sender, receiver] = engine::make_render_queue();
    auto gate = std::make_shared<engine::LiveSlotGate>();
    auto services = services_on(sender, gate);
    // Two rates on one gate show that the budget follows the latest published frame rate and is
    // not fixed when the gate is made.
    for (const std::uint32_t fps : {60u, 30u}) {
        gate->publish_frame(120, fps);
        // The script never returns by itself, so this call comes back only because the trial cuts
        // it off.
        const auto refused = prepare_effect(*services, script("function render() while true do end end"));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().kind, ErrorKind::EffectFailed);
        EXPECT_EQ(refused.error().detail,
                  "Lua script refused: its first render() did not finish within the frame budget of " +
                      std::to_string(engine::script_render_budget(fps).count()) + " ms");
    }
    // The trial renders the LED count the loop published.
    gate->publish_frame(7, 60);
    // The script hangs for any count but 7, so passing proves which count was used; the 120
    // published earlier would have been refused.
    const auto counted =
        prepare_effect(*services, script("function render() if led_count ~= 7 then while true do end end end"));
    EXPECT_TRUE(counted.ok());
    // The trial renders with the slot's start values.
    const auto looping_when_set = script("function render() while go do end end");
    // The script reads go as a Lua global. Set to true it loops forever; left out it is nil, which
    // counts as false, and the frame ends.
    effects::ParameterMap go;
    go.emplace("go", true);
    EXPECT_FALSE(prepare_effect(*services, looping_when_set, go).ok());
    // The same definition passes right after being refused, so the start value of one trial does
    // not carry over to the next.
    EXPECT_TRUE(prepare_effect(*services, looping_when_set).ok());
    // Nothing was sent for the refused ones.
    EXPECT_EQ(engine::try_recv_render_command(receiver).status, engine::RecvStatus::Empty);
}
