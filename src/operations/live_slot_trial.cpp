/*
 * Renders a script effect's first frame into a throwaway buffer, so a failure shows before the
 * effect goes live.
 */
#include "operations/live_slot_trial.hpp"

#include <vector>

#include "effects/lua/lua_effect.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "engine/script_budget.hpp"

namespace glowmere::operations {

util::Status try_before_live_slot(const engine::LiveSlotGate& gate, effects::EffectInstance& instance,
                                  const effects::ParameterMap& start_values) {
    // The cast tells scripts from built-in effects, which need no trial.
    auto* script = dynamic_cast<effects::lua::LuaEffect*>(&instance);
    if (script == nullptr) return util::Ok();
    // The whole strip: a targeted slot renders a part of it, never more.
    const std::size_t leds = gate.led_count();
    auto ctx = engine::build_strip_render_context(0, leds, 0.0, 0.0);
    // Derived from the loop's target frame rate, so the trial allows no more than a live frame
    // would.
    ctx.script_budget = engine::script_render_budget(gate.target_fps());
    std::vector<effects::LinRgba> out(leds, effects::kBlankPixel);
    return script->try_first_frame(ctx, start_values, out);
}

}  // namespace glowmere::operations
