/*
 * Defines helper globals in a state by running a small Lua chunk there. The chunk reads `math` as
 * it runs, so that library must be open first. for_each_led looks up led_start and led_end only
 * when called, so they may still be unset here.
 */
#include "effects/lua/prelude.hpp"

#include <string_view>

#include "effects/lua/lua_errors.hpp"

namespace glowmere::effects::lua {
namespace {

// The library functions are captured as upvalues, so a script that replaces
// `math` does not break the helpers.
constexpr std::string_view kPrelude = R"lua(
local m = math
sin, cos, tan, sqrt, abs, floor, ceil = m.sin, m.cos, m.tan, m.sqrt, m.abs, m.floor, m.ceil
pi = m.pi
local m_min, m_max, m_floor = m.min, m.max, m.floor
function clamp(x, lo, hi) return m_max(lo, m_min(hi, x)) end
function lerp(a, b, t) return a + (b - a) * t end
function fmod(x, y) return x - m_floor(x / y) * y end
if m.atan2 then
  atan2 = m.atan2
else
  local m_atan = m.atan
  function atan2(y, x) return m_atan(y, x) end
end
function pow(x, y) return x ^ y end
function min(a, b) return m_min(a, b) end
function max(a, b) return m_max(a, b) end
function for_each_led(f)
  for i = led_start, led_end - 1 do f(i) end
end
)lua";

}  // namespace

util::Status lua_prelude(LuaState& state) {
    lua_State* L = state.get();
    const int status = luaL_loadbufferx(L, kPrelude.data(), kPrelude.size(), "=prelude", "t");
    // A load leaves one value on the stack, the compiled chunk for call_script or the message for
    // pop_error_text, and a failure of either kind gets the same prefix below.
    util::Status result =
        status == LUA_OK ? call_script(state, 0, 0) : util::Status(util::Err(pop_error_text(state, status)));
    if (!result) return util::Err("Lua-Initialisierung: " + result.error());
    return util::Ok();
}

}  // namespace glowmere::effects::lua
