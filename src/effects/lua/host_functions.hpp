#pragma once

// The host functions scripts draw with, and the per-thread slice binding
// they write through. A worker thread sees only the run bound on it, so
// parallel slices never write into each other's LEDs and take no lock.

#include <cstddef>
#include <span>

#include "effects/lin_rgba.hpp"
#include "effects/lua/lua_state.hpp"
#include "effects/render_context.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

// Binds one output run (LED `led_start` + k is element k) and the context's
// 2-D positions to the calling thread for the lifetime of the scope; the
// binding is cleared on every way out.
class SliceBindingScope {
public:
    SliceBindingScope(std::span<LinRgba> run, std::size_t led_start, std::span<const effects::Position2D> positions);
    ~SliceBindingScope();
    SliceBindingScope(const SliceBindingScope&) = delete;
    SliceBindingScope& operator=(const SliceBindingScope&) = delete;
};

// Sets the globals set_led_hsv, set_led_rgb, set_led_rgba, set_led_cct,
// pos_x, pos_y, in that order. Fails with the error's own text.
util::Status register_host_functions(LuaState& state);

}  // namespace glowmere::effects::lua
