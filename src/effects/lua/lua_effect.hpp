#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "effects/lua/lua_state.hpp"
#include "effects/lua/render_slice.hpp"
#include "util/poisonable_mutex.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

struct LuaEffectOptions {
    LuaLimits limits;
    // The number of threads the process can usefully run at once; unset asks
    // the operating system. Zero means unknown (one state).
    std::optional<std::size_t> available_parallelism;
};

// A running Lua script effect: one prepared state, or up to eight when the
// script sets the global `parallel` and the output is large enough.
class LuaEffect final : public EffectInstance {
public:
    LuaEffect(EffectDefinition definition, std::vector<LuaState> states, GlobalNames global_names, bool parallel);

    const EffectDefinition& definition() const override { return definition_; }

    // Renders serially with state 0, or in runs on worker threads when the
    // output has at least 1024 entries, there are several states and the
    // script asked for it. A failure is logged (target "lua") and kept for
    // take_error; it is never thrown. Under a frame's budget (the context's
    // script_budget, set by the live render loop) a render that runs out of
    // it switches the effect off for good: it is reported once and later
    // calls render nothing, so the loop keeps its frame rate.
    void render(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out) override;

    std::optional<std::string> take_error() override;

    // The check before a live slot takes the effect: renders one frame on
    // the calling thread only (a parallel script's runs one after another)
    // under ctx.script_budget (the live loop's per-frame budget, set by the
    // caller). A script that runs out of it is refused
    // ("Lua script refused: its first render() did not finish within the
    // frame budget of <n> ms"), as is one that would take the shared memory
    // budget past its trial level (lua_memory_budget_text). Otherwise its
    // states are accepted (see LuaState::accept). An ordinary runtime error
    // is no refusal. Nothing is logged.
    util::Status try_first_frame(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out);

    std::size_t state_count() const { return states_.size(); }
    bool parallel() const { return parallel_; }
    const GlobalNames& global_names() const { return global_names_; }

private:
    enum class Threads { Workers, Caller };  // where the runs of a parallel script render
    std::optional<std::string> render_frame(const effects::RenderContext& ctx, const ParameterMap& params,
                                            std::span<LinRgba> out, std::chrono::milliseconds budget, Threads threads);

    EffectDefinition definition_;
    std::vector<LuaState> states_;
    GlobalNames global_names_;
    util::PoisonableMutex<std::optional<std::string>> last_error_;
    bool parallel_ = false;
    bool switched_off_ = false;  // only the rendering thread reads and sets it
};

// Builds the instance of a Lua definition: prepares the first state, reads
// its global `parallel` and, when set, prepares further states up to the
// smaller of the available parallelism and 8. Fails with the preparation's
// text ("Lua-Initialisierung: …", "Lua-Kompilierungsfehler: …").
util::Result<std::unique_ptr<LuaEffect>> make_lua_effect(EffectDefinition definition,
                                                         const LuaEffectOptions& options = {});

}  // namespace glowmere::effects::lua
