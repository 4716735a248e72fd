#include "effects/lua/lua_effect.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "effects/lua/lua_api.hpp"
#include "effects/lua/lua_errors.hpp"
#include "effects/lua/parallel_runs.hpp"
#include "effects/lua_effect_factory.hpp"
#include "util/log.hpp"

namespace glowmere::effects::lua {
namespace {

// A new script that would take the shared budget past its trial level gets
// the budget's own text rather than a compile or set-up error.
util::Result<LuaState> prepare_state(std::string_view source, const LuaLimits& limits) {
    const auto* budget = limits.shared_budget;
    if (budget != nullptr && !budget->room_for_new_state()) return util::Err(lua_memory_budget_text(*budget));
    auto state = LuaState::create(limits);
    if (!state) {
        if (budget != nullptr && !budget->room_for_new_state()) return util::Err(lua_memory_budget_text(*budget));
        return util::Err("Lua-Initialisierung: " + state.error());
    }
    if (auto prepared = register_lua_api(*state, source); !prepared) {
        if (budget != nullptr && state->memory_budget_refused()) return util::Err(lua_memory_budget_text(*budget));
        return util::Err(prepared.error());
    }
    return std::move(state).value();
}

int push_parallel_flag(lua_State* L) {
    lua_getglobal(L, "parallel");  // may run a metamethod of the globals table
    lua_pushboolean(L, lua_toboolean(L, -1));
    return 1;
}

// The Lua truth value of the global `parallel`; false when it cannot be read.
bool read_parallel_flag(LuaState& state) {
    state.arm_budget();
    if (!call_protected(state, push_parallel_flag, nullptr, 1)) return false;
    const bool flag = lua_toboolean(state.get(), -1);
    lua_pop(state.get(), 1);
    return flag;
}

// The threads the process may run at once: the CPUs it may be scheduled on,
// else the number the standard library reports (0 when unknown).
std::size_t available_parallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

std::span<const effects::Position2D> positions_of(const effects::RenderContext& ctx) {
    if (!ctx.positions) return {};
    return {ctx.positions->data(), ctx.positions->size()};
}

}  // namespace

LuaEffect::LuaEffect(EffectDefinition definition, std::vector<LuaState> states, GlobalNames global_names, bool parallel)
    : definition_(std::move(definition)),
      states_(std::move(states)),
      global_names_(std::move(global_names)),
      parallel_(parallel) {}

std::optional<std::string> LuaEffect::render_frame(const effects::RenderContext& ctx, const ParameterMap& params,
                                                   std::span<LinRgba> out, std::chrono::milliseconds budget,
                                                   Threads threads) {
    const auto positions = positions_of(ctx);
    if (out.size() < kParallelThreshold || states_.size() < 2 || !parallel_) {
        auto result = render_lua_slice(states_[0], ctx, params, global_names_, positions, out, 0, budget);
        if (result) return std::nullopt;
        return std::move(result).error();
    }
    std::array<Run, kMaxStates> runs;
    const std::size_t count = split_runs(out.size(), states_.size(), runs);
    auto render_run = [&](std::size_t k, Run run) {
        return render_lua_slice(states_[k], ctx, params, global_names_, positions, out.subspan(run.start, run.length),
                                run.start, budget);
    };
    if (threads == Threads::Workers)
        return render_runs_on_workers(runs, count, [&](std::size_t k, Run run) { return render_run(k, run); });
    // The same runs one after another: each still gets its own budget.
    std::optional<std::string> first_error;
    for (std::size_t k = 0; k < count; ++k) {
        auto result = render_run(k, runs[k]);
        if (!result && !first_error) first_error = std::move(result).error();
    }
    return first_error;
}

void LuaEffect::render(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out) {
    if (switched_off_) return;
    try {
        const bool frame_bound = ctx.script_budget.count() > 0;
        auto error = render_frame(ctx, params, out, frame_bound ? ctx.script_budget : std::chrono::milliseconds::max(),
                                  Threads::Workers);
        if (!error) return;
        log::error("lua", "Lua effect runtime error: {}", *error);
        if (frame_bound &&
            std::any_of(states_.begin(), states_.end(), [](const LuaState& s) { return s.budget_hit(); })) {
            // Rendering on would cost this budget on every frame: off for the rest of this run.
            switched_off_ = true;
            log::error("lua", "Lua effect switched off: its render ran out of the frame's time budget");
        }
        auto stored = last_error_.lock();
        if (stored) **stored = std::move(*error);  // a poisoned store drops the message
    } catch (const std::exception& e) {
        // Only our own bookkeeping can throw here (lack of memory); the frame
        // is lost but the caller goes on.
        log::error("lua", "Lua effect runtime error: {}", e.what());
    }
}

util::Status LuaEffect::try_first_frame(const effects::RenderContext& ctx, const ParameterMap& params,
                                        std::span<LinRgba> out) {
    std::optional<std::string> error;
    try {
        // On the calling thread only: the shared workers also serve the
        // render loop and run at its priority.
        error = render_frame(ctx, params, out, ctx.script_budget, Threads::Caller);
    } catch (const std::exception& e) {
        return util::Err(std::string(e.what()));  // our own bookkeeping ran out of memory
    }
    // Not logged: the caller answers with the refusal, and a stream of
    // refused scripts must not fill the log.
    if (error && std::any_of(states_.begin(), states_.end(), [](const LuaState& s) { return s.budget_hit(); })) {
        return util::Err(
            fmt::format("Lua script refused: its first render() did not finish within the frame budget of {} ms",
                        std::max<std::int64_t>(ctx.script_budget.count(), 1)));
    }
    for (const auto& state : states_) {
        const auto* budget = state.limits().shared_budget;
        if (budget != nullptr && state.memory_budget_refused()) return util::Err(lua_memory_budget_text(*budget));
    }
    // An ordinary runtime error is no refusal: the live slot reports it with
    // its own frames.
    for (auto& state : states_) state.accept();
    return util::Ok();
}

std::optional<std::string> LuaEffect::take_error() {
    auto stored = last_error_.lock();
    if (!stored) return std::nullopt;
    return std::exchange(**stored, std::nullopt);
}

util::Result<std::unique_ptr<LuaEffect>> make_lua_effect(EffectDefinition definition, const LuaEffectOptions& options) {
    const auto* lua = std::get_if<LuaComputation>(&definition.computation);
    if (lua == nullptr) return util::Err("Lua-Initialisierung: keine Lua-Berechnung");
    const std::string& source = lua->source_code;

    std::vector<LuaState> states;
    auto first = prepare_state(source, options.limits);
    if (!first) return util::Err(first.error());
    states.push_back(std::move(first).value());

    const bool parallel = read_parallel_flag(states.front());
    if (parallel) {
        const std::size_t cores =
            options.available_parallelism ? *options.available_parallelism : available_parallelism();
        const std::size_t wanted = cores == 0 ? 1 : std::min(cores, kMaxStates);
        while (states.size() < wanted) {
            auto more = prepare_state(source, options.limits);
            if (!more) return util::Err(more.error());
            states.push_back(std::move(more).value());
        }
    }

    GlobalNames names;
    for (const auto& parameter : definition.parameter) {
        names.insert_or_assign(parameter.id, "param_" + parameter.id);
    }
    return std::make_unique<LuaEffect>(std::move(definition), std::move(states), std::move(names), parallel);
}

}  // namespace glowmere::effects::lua

namespace glowmere::effects {

util::Result<EffectInstancePtr> instantiate_lua_effect(EffectDefinition definition) {
    auto effect = lua::make_lua_effect(std::move(definition));
    if (!effect) return util::Err(std::move(effect).error());
    return EffectInstancePtr(std::move(effect).value());
}

}  // namespace glowmere::effects
