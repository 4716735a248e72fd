/*
 * Renders one slice of the output: the run is bound for the length of the call, the frame and
 * parameter globals are written afresh in a protected call, and the script's `render` is then
 * called. prepare_frame hands `render` over on the Lua stack, where the type check and call_script
 * expect it.
 */
#include "effects/lua/render_slice.hpp"

#include <cstdint>
#include <variant>

#include "effects/lua/host_functions.hpp"
#include "effects/lua/lua_errors.hpp"

namespace glowmere::effects::lua {
namespace {

// Borrowed pointers to the caller's arguments, passed to prepare_frame as one userdata; they are
// valid only while render_lua_slice runs.
struct FrameInputs {
    const effects::RenderContext* ctx;
    const ParameterMap* params;
    const GlobalNames* global_names;
    std::size_t led_start;
    std::size_t length;
};

// Stack: name, value. Protected per global: a failing set (a metamethod of
// the globals table, lack of memory) only skips that global.
int raw_set_global(lua_State* L) {
    // lua_settable needs the table below key and value, so name, value, table is turned into
    // table, name, value.
    lua_pushglobaltable(L);
    lua_insert(L, 1);
    lua_settable(L, 1);
    return 0;
}

template <class PushValue>
void set_global(lua_State* L, const char* name, std::size_t name_len, PushValue push) {
    lua_pushcfunction(L, raw_set_global);
    lua_pushlstring(L, name, name_len);
    push(L);
    // A failed call leaves exactly one error value; dropping it keeps the stack level for the next
    // global.
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) lua_pop(L, 1);
}

void set_global(lua_State* L, std::string_view name, lua_Number value) {
    set_global(L, name.data(), name.size(), [value](lua_State* s) { lua_pushnumber(s, value); });
}
void set_global(lua_State* L, std::string_view name, lua_Integer value) {
    set_global(L, name.data(), name.size(), [value](lua_State* s) { lua_pushinteger(s, value); });
}
void set_global(lua_State* L, std::string_view name, bool value) {
    set_global(L, name.data(), name.size(), [value](lua_State* s) { lua_pushboolean(s, value); });
}

// The overloads take lua_Number, lua_Integer or bool, so an unsigned argument would be ambiguous
// without this cast.
lua_Integer to_integer(std::uint64_t value) { return static_cast<lua_Integer>(value); }

// Sets the frame and parameter globals and leaves the global `render` on the
// stack.
int prepare_frame(lua_State* L) {
    const auto& in = *static_cast<const FrameInputs*>(lua_touserdata(L, 1));
    const effects::RenderContext& ctx = *in.ctx;
    const bool audio = ctx.audio.has_value();
    set_global(L, "time", lua_Number{ctx.time});
    set_global(L, "delta", lua_Number{ctx.delta});
    set_global(L, "frame", to_integer(ctx.frame));
    set_global(L, "led_count", to_integer(ctx.led_count));
    set_global(L, "matrix_breite", to_integer(ctx.matrix_breite));
    set_global(L, "matrix_hoehe", to_integer(ctx.matrix_hoehe));
    set_global(L, "led_start", to_integer(in.led_start));
    // The end is exclusive: led_start 100 with a run of 50 gives 150, and for_each_led visits 100
    // to 149.
    set_global(L, "led_end", to_integer(in.led_start + in.length));
    set_global(L, "audio_bass", lua_Number{audio ? ctx.audio->bass : 0.0f});
    set_global(L, "audio_mids", lua_Number{audio ? ctx.audio->mids : 0.0f});
    set_global(L, "audio_highs", lua_Number{audio ? ctx.audio->highs : 0.0f});
    set_global(L, "audio_volume", lua_Number{audio ? ctx.audio->volume : 0.0f});
    set_global(L, "audio_beat", audio && ctx.audio->beat);

    // Parameters are set after the frame values, so one whose global name is `time` replaces the
    // frame's `time`.
    for (const auto& [id, value] : *in.params) {
        const auto named = in.global_names->find(id);
        const std::string_view name = named != in.global_names->end() ? named->second : id;
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            set_global(L, name, lua_Integer{*i});
        } else if (const auto* f = std::get_if<double>(&value)) {
            set_global(L, name, lua_Number{*f});
        } else if (const auto* b = std::get_if<bool>(&value)) {
            set_global(L, name, *b);
        }
    }

    // The lookup may run an __index metamethod of the globals table, so it stays inside the
    // protected call.
    lua_getglobal(L, "render");
    return 1;
}

}  // namespace

util::Status render_lua_slice(LuaState& state, const effects::RenderContext& ctx, const ParameterMap& params,
                              const GlobalNames& global_names, std::span<const effects::Position2D> positions,
                              std::span<LinRgba> run, std::size_t led_start, std::chrono::milliseconds budget) {
    SliceBindingScope binding(run, led_start, positions);
    lua_State* L = state.get();
    // Armed before the globals are set, because metamethods of the globals table can already run
    // script code.
    state.arm_budget(budget);
    FrameInputs inputs{&ctx, &params, &global_names, led_start, run.size()};
    if (auto prepared = call_protected(state, prepare_frame, &inputs, 1); !prepared) return prepared;
    if (!lua_isfunction(L, -1)) {
        std::string text = std::string("error converting Lua ") + luaL_typename(L, -1) + " to function";
        lua_pop(L, 1);
        return util::Err(std::move(text));
    }
    return call_script(state, 0, 0, budget);
}

}  // namespace glowmere::effects::lua
