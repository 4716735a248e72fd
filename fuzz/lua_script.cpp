// seeds: fuzz/lua_scripts effects
// Any Lua source through the sandboxed runtime with its budget and memory cap:
// prepared as an effect (or refused), then rendered for a few frames on a
// strip and on a single LED. A script may fail in any way except by taking
// the process with it.
#include <chrono>
#include <vector>

#include "effects/lin_rgba.hpp"
#include "effects/lua/lua_effect.hpp"
#include "engine/render_context/render_context_builders.hpp"
#include "fuzz_support.hpp"

using namespace glowmere;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    effects::EffectDefinition definition;
    definition.hfx_version = "1.0";
    definition.id = "fuzz";
    definition.computation = effects::LuaComputation{std::string(fuzz::as_text(data, size))};

    effects::lua::LuaEffectOptions options;
    options.limits.time_budget = std::chrono::milliseconds(50);
    options.limits.memory_cap = std::size_t{32} << 20;
    options.available_parallelism = 2;
    auto effect = effects::lua::make_lua_effect(std::move(definition), options);
    if (!effect) return 0;

    std::vector<effects::LinRgba> strip(24), single(1);
    for (std::uint64_t frame = 0; frame < 2; ++frame) {
        (*effect)->render(engine::build_strip_render_context(frame, strip.size(), 0.5 * frame, 1.0 / 60), {}, strip);
        (void)(*effect)->take_error();
        (*effect)->render(engine::build_strip_render_context(frame, single.size(), 0.0, 0.0), {}, single);
        (void)(*effect)->take_error();
    }
    return 0;
}
