/*
 * Gives Lua scripts their functions for colouring LEDs and reading LED positions. The functions
 * take no buffer: they reach the output through a thread-local binding that SliceBindingScope sets
 * before a script runs and clears afterwards. Scripts use LED indices of the whole output, and the
 * setters translate them into the bound run, ignoring those outside it. Registration happens once
 * per Lua state and is independent of the binding.
 */
#include "effects/lua/host_functions.hpp"

#include <cmath>
#include <cstdint>

#include "effects/color.hpp"
#include "effects/lua/lua_errors.hpp"

namespace glowmere::effects::lua {
namespace {

struct SliceBinding {
    LinRgba* run = nullptr;
    std::size_t length = 0;
    std::size_t start = 0;
    const effects::Position2D* positions = nullptr;
    std::size_t position_count = 0;
};

// Starts out empty: with no scope active, the setters write nothing, pos_x gives 0 and pos_y gives
// 0.5.
thread_local SliceBinding t_binding;

// The LED index argument: a non-negative integer, or a number (or numeric
// text) cut toward zero that lies above -1 and below 2^64.
std::uint64_t check_index(lua_State* L, int arg) {
    // Integers, whole floats and texts holding either convert here; the
    // float path below would give them the same index.
    int is_int = 0;
    const lua_Integer whole = lua_tointegerx(L, arg, &is_int);
    if (is_int) {
        if (whole < 0) luaL_argerror(L, arg, lua_pushfstring(L, "LED index %I is negative", whole));
        return static_cast<std::uint64_t>(whole);
    }
    int is_num = 0;
    const lua_Number value = lua_tonumberx(L, arg, &is_num);
    if (!is_num) luaL_typeerror(L, arg, "number");
    constexpr lua_Number kTwoTo64 = 18446744073709551616.0;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value > -1.0 && value < kTwoTo64)) {
        luaL_argerror(L, arg, lua_pushfstring(L, "number %f out of range for an LED index", value));
    }
    const lua_Number cut = std::trunc(value);
    // Values between -1 and 0 end up as LED 0: -0.7 is cut to -0.0, which takes the first branch.
    return cut <= 0.0 ? 0 : static_cast<std::uint64_t>(cut);
}

float check_float(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }

// The bound entry for LED i, or null when i is outside the bound run.
LinRgba* bound_entry(std::uint64_t i) {
    const SliceBinding& b = t_binding;
    // The test against `start` comes first because the subtraction is unsigned and would wrap.
    // With start 100 and length 50, LED 149 maps to element 49, while 99 and 150 give null.
    if (b.run == nullptr || i < b.start || i - b.start >= b.length) return nullptr;
    return b.run + (i - b.start);
}

int set_led_hsv(lua_State* L) {
    // All arguments are checked before the entry is looked up, so a bad argument raises its error
    // even for an LED outside the bound run.
    const std::uint64_t i = check_index(L, 1);
    const float h = check_float(L, 2);
    const float s = check_float(L, 3);
    const float v = check_float(L, 4);
    if (LinRgba* entry = bound_entry(i)) *entry = hsv_to_rgb(h, s, v);
    return 0;
}

int set_led_rgb(lua_State* L) {
    const std::uint64_t i = check_index(L, 1);
    const float r = check_float(L, 2);
    const float g = check_float(L, 3);
    const float b = check_float(L, 4);
    if (LinRgba* entry = bound_entry(i)) *entry = LinRgba{r, g, b, 1.0f, 0.0f, 0.5f};
    return 0;
}

int set_led_rgba(lua_State* L) {
    const std::uint64_t i = check_index(L, 1);
    const float r = check_float(L, 2);
    const float g = check_float(L, 3);
    const float b = check_float(L, 4);
    const float a = check_float(L, 5);
    if (LinRgba* entry = bound_entry(i)) *entry = LinRgba{r, g, b, a, 0.0f, 0.5f};
    return 0;
}

int set_led_cct(lua_State* L) {
    const std::uint64_t i = check_index(L, 1);
    const float brightness = check_float(L, 2);
    const float ct = check_float(L, 3);
    // Brightness goes into the white channel with red, green and blue at zero; neither value is
    // clamped here.
    if (LinRgba* entry = bound_entry(i)) *entry = LinRgba{0.0f, 0.0f, 0.0f, 1.0f, brightness, ct};
    return 0;
}

int pos_x(lua_State* L) {
    const std::uint64_t i = check_index(L, 1);
    const SliceBinding& b = t_binding;
    // Positions are indexed by the whole-output LED index, not relative to the run, so a script
    // may ask for LEDs it cannot write.
    lua_pushnumber(L, b.positions != nullptr && i < b.position_count ? b.positions[i].x : 0.0f);
    return 1;
}

int pos_y(lua_State* L) {
    const std::uint64_t i = check_index(L, 1);
    const SliceBinding& b = t_binding;
    lua_pushnumber(L, b.positions != nullptr && i < b.position_count ? b.positions[i].y : 0.5f);
    return 1;
}

int set_host_functions(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"set_led_hsv", set_led_hsv},
        {"set_led_rgb", set_led_rgb},
        {"set_led_rgba", set_led_rgba},
        {"set_led_cct", set_led_cct},
        {"pos_x", pos_x},
        {"pos_y", pos_y},
    };
    for (const auto& fn : kFunctions) {
        lua_pushcfunction(L, fn.func);
        lua_setglobal(L, fn.name);
    }
    return 0;
}

}  // namespace

SliceBindingScope::SliceBindingScope(std::span<LinRgba> run, std::size_t led_start,
                                     std::span<const effects::Position2D> positions) {
    // Only pointers are kept, so the run and the positions must outlive the scope.
    t_binding = SliceBinding{run.data(), run.size(), led_start, positions.empty() ? nullptr : positions.data(),
                             positions.size()};
}

// Resets to empty instead of restoring an earlier binding, so scopes on one thread must not nest:
// the inner one's end would unbind the outer.
SliceBindingScope::~SliceBindingScope() { t_binding = SliceBinding{}; }

util::Status register_host_functions(LuaState& state) {
    state.arm_budget();  // a metamethod on the globals table runs script code
    auto result = call_protected(state, set_host_functions, nullptr);
    if (!result) return util::Err(result.error());
    return util::Ok();
}

}  // namespace glowmere::effects::lua
