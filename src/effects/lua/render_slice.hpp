#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>

#include "effects/lin_rgba.hpp"
#include "effects/lua/lua_state.hpp"
#include "effects/parameter_value.hpp"
#include "effects/render_context.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

// Parameter id -> name of the Lua global that carries its value.
using GlobalNames = std::unordered_map<std::string, std::string>;

// Renders one run of the output with one state: binds the run to the calling
// thread, sets the frame globals and the scalar parameter globals, and calls
// the script's global `render` under a fresh time budget (`budget`, cut to
// the state's own, which is also the default). Failures: "error
// converting Lua <type> to function" when `render` is not a function, else
// the Lua error text ("runtime error: …" with traceback, "memory error: …").
// Entries the script does not write keep their values.
util::Status render_lua_slice(LuaState& state, const effects::RenderContext& ctx, const ParameterMap& params,
                              const GlobalNames& global_names, std::span<const effects::Position2D> positions,
                              std::span<LinRgba> run, std::size_t led_start,
                              std::chrono::milliseconds budget = std::chrono::milliseconds::max());

}  // namespace glowmere::effects::lua
