/*
 * Drives `render_lua_slice` with small scripts and checks both sides of a frame: the globals a
 * script sees and the pixels it writes into the caller's run. A frame sets the built-in globals,
 * then the parameters, then calls `render` while the setters can reach the run. Scripts store what
 * they saw in globals of their own, which the tests read with `eval` afterwards. The state
 * outlives the frame, so several tests render twice to show what carries over.
 */
#include <gtest/gtest.h>

#include "effects/lua/render_slice.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

namespace {

// The pixels are dropped on return, so this suits tests that read Lua globals only. `length` sets
// the size of the run and with it `led_end`; by default the slice is empty.
glowmere::util::Status render_once(fl::LuaState& state, const effects::RenderContext& ctx,
                                   const fx::ParameterMap& params = {}, const fl::GlobalNames& names = {},
                                   std::size_t led_start = 0, std::size_t length = 0) {
    std::vector<fx::LinRgba> run(length, fx::kBlankPixel);
    return fl::render_lua_slice(state, ctx, params, names, {}, run, led_start);
}

// `render` copies the globals into `seen` and `types`, which are still there after the call. `%s`
// keeps 0 and 0.0 apart, and `math.type` names the number subtype outright.
constexpr const char* kRecordGlobals = R"lua(
function render()
  seen = string.format("%s %s %s %s %s %s %s %s %s %s %s %s %s",
    time, delta, frame, led_count, matrix_breite, matrix_hoehe, led_start, led_end,
    audio_bass, audio_mids, audio_highs, audio_volume, tostring(audio_beat))
  types = table.concat({math.type(time), math.type(delta), math.type(frame), math.type(led_count),
    math.type(matrix_breite), math.type(matrix_hoehe), math.type(led_start), math.type(led_end),
    math.type(audio_bass), type(audio_beat)}, " ")
end
)lua";

}  // namespace

TEST(LuaRenderSlice, PublishesTheFrameGlobals) {
    auto state = prepared(kRecordGlobals);
    auto ctx = strip_context(40);
    ctx.time = 1.5;
    ctx.delta = 0.25;
    ctx.frame = 7;
    ctx.matrix_breite = 8;
    ctx.matrix_hoehe = 5;
    // These fractions are exact in binary, so widening them from float leaves their text short;
    // 0.1f would print extra digits.
    ctx.audio = glowmere::audio::AudioLevels{0.5f, 0.25f, 0.125f, 0.75f, {}, true};
    // The slice starts at 10 and holds 6 pixels, so `led_end` is 10 + 6 = 16, one past the last,
    // while `led_count` stays at 40.
    ASSERT_TRUE(render_once(state, ctx, {}, {}, 10, 6).ok());
    EXPECT_EQ(eval(state, "seen"), "1.5 0.25 7 40 8 5 10 16 0.5 0.25 0.125 0.75 true");
    EXPECT_EQ(eval(state, "types"), "float float integer integer integer integer integer integer float boolean");

    ctx.audio.reset();  // no audio snapshot
    // Without a snapshot the audio globals are set to 0.0 and false, so the levels of the frame
    // before do not linger.
    ASSERT_TRUE(render_once(state, ctx).ok());
    EXPECT_EQ(eval(state, "seen"), "1.5 0.25 7 40 8 5 0 0 0.0 0.0 0.0 0.0 false");
}

// The script installs the metatable last, so the two functions defined before it are not recorded.
// `rawset` is needed to store the value, because `__newindex` replaces the normal assignment.
TEST(LuaRenderSlice, SetsFrameGlobalsInOrderThenParameters) {
    // The globals are new on the first frame, so __newindex sees each first set.
    auto state = prepared(R"lua(
local order = {}
function order_text() return table.concat(order, ",") end
function render() end
setmetatable(_G, {__newindex = function(t, k, v) order[#order + 1] = k rawset(t, k, v) end})
)lua");
    fx::ParameterMap params;
    fx::insert_parameter_value(params, "speed", 2.0);
    ASSERT_TRUE(render_once(state, strip_context(3), params, {{"speed", "param_speed"}}).ok());
    EXPECT_EQ(eval(state, "order_text()"),
              "time,delta,frame,led_count,matrix_breite,matrix_hoehe,led_start,led_end,"
              "audio_bass,audio_mids,audio_highs,audio_volume,audio_beat,param_speed");
}

TEST(LuaRenderSlice, PublishesScalarParametersByKind) {
    auto state = prepared("function render() end");
    const fl::GlobalNames names = {{"speed", "param_speed"},
                                   {"count", "param_count"},
                                   {"on", "param_on"},
                                   {"tint", "param_tint"},
                                   {"spot", "param_spot"}};
    fx::ParameterMap params;
    fx::insert_parameter_value(params, "speed", 2.0);
    fx::insert_parameter_value(params, "count", std::int64_t{3});
    fx::insert_parameter_value(params, "on", true);
    // Colours and points are not published as globals. They do not fail the frame either; their
    // names just read as nil.
    fx::insert_parameter_value(params, "tint", fx::LinRgba{1, 0, 0, 1, 0, 0.5f});
    fx::insert_parameter_value(params, "spot", fx::Point2D{0.5, 0.5});
    fx::insert_parameter_value(params, "extra", 4.0);  // undeclared: its own id
    ASSERT_TRUE(render_once(state, strip_context(1), params, names).ok());
    EXPECT_EQ(eval(state, "param_speed"), "2.0");
    EXPECT_EQ(eval(state, "math.type(param_speed)"), "float");
    EXPECT_EQ(eval(state, "param_count"), "3");
    EXPECT_EQ(eval(state, "math.type(param_count)"), "integer");
    EXPECT_EQ(eval(state, "param_on"), "true");
    EXPECT_EQ(eval(state, "param_tint"), "nil");
    EXPECT_EQ(eval(state, "param_spot"), "nil");
    EXPECT_EQ(eval(state, "extra"), "4.0");

    // A parameter missing from the next frame's map keeps its global.
    ASSERT_TRUE(render_once(state, strip_context(1), {}, names).ok());
    EXPECT_EQ(eval(state, "param_speed"), "2.0");
}

// Parameters are set after the frame globals. The id `time` has no entry in the name map, so its
// 99.0 overwrites the context's 1.0 before `render` runs.
TEST(LuaRenderSlice, UndeclaredParameterReplacesAFrameGlobal) {
    auto state = prepared("function render() seen_time = time end");
    auto ctx = strip_context(1);
    ctx.time = 1.0;
    fx::ParameterMap params;
    fx::insert_parameter_value(params, "time", 99.0);
    ASSERT_TRUE(render_once(state, ctx, params).ok());
    EXPECT_EQ(eval(state, "seen_time"), "99.0");
}

TEST(LuaRenderSlice, RenderMustBeAFunction) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"x = 1", "error converting Lua nil to function"},
        {"render = 5", "error converting Lua number to function"},
        {"render = 'draw'", "error converting Lua string to function"},
        {"function render() render = nil end", nullptr},  // first frame works, then fails
    };
    for (const auto& c : cases) {
        auto state = prepared(c.script);
        auto result = render_once(state, strip_context(1));
        // A null `error` marks the script that clears its own `render`. The first frame has
        // already fetched the function and succeeds; the second finds nil, which shows that the
        // lookup happens on every frame.
        if (c.error == nullptr) {
            ASSERT_TRUE(result.ok());
            result = render_once(state, strip_context(1));
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), "error converting Lua nil to function");
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.script;
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST(LuaRenderSlice, RuntimeErrorsCarryMessageAndTraceback) {
    auto state = prepared("local function boom()\n  error('kaputt')\nend\nfunction render()\n  boom()\nend");
    auto result = render_once(state, strip_context(1));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(starts_with(result.error(), "runtime error: script:2: kaputt\nstack traceback:\n")) << result.error();
    EXPECT_NE(result.error().find("script:5: in function 'render'"), std::string::npos) << result.error();
}

// The run is not cleared beforehand, so pixels the script leaves alone keep the caller's values.
// The setter replaces all six channels of index 1, filling in alpha 1, white 0 and colour
// temperature 0.5.
TEST(LuaRenderSlice, KeepsUnwrittenPixelsAndIgnoresReturnValues) {
    auto state = prepared("function render() set_led_rgb(1, 1, 0, 0) return 1, 2, 3 end");
    const fx::LinRgba before{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    std::vector<fx::LinRgba> run(3, before);
    ASSERT_TRUE(fl::render_lua_slice(state, strip_context(3), {}, {}, {}, run, 0).ok());
    EXPECT_EQ(run[0], before);
    EXPECT_EQ(run[1], (fx::LinRgba{1, 0, 0, 1, 0, 0.5f}));
    EXPECT_EQ(run[2], before);
}

TEST(LuaRenderSlice, EmptyRunStillCallsRender) {
    auto state = prepared("calls = 0 function render() calls = calls + 1 span = led_start .. '-' .. led_end end");
    ASSERT_TRUE(render_once(state, strip_context(0)).ok());
    EXPECT_EQ(eval(state, "calls"), "1");
    EXPECT_EQ(eval(state, "span"), "0-0");
}

TEST(LuaRenderSlice, ReleasesTheBindingAfterSuccessAndFailure) {
    // The caller owns the run, so the binding must end with the frame even when `render` raises an
    // error; a later setter call could otherwise write into a vector that is gone. The outer
    // parentheses in the Lua expression below cut the call to exactly one value, which is nil if
    // it returns none.
    for (const char* script : {"function render() end", "function render() error('x') end"}) {
        auto state = prepared(script);
        std::vector<fx::LinRgba> run(2, fx::kBlankPixel);
        (void)fl::render_lua_slice(state, strip_context(2), {}, {}, {}, run, 0);
        // A setter called after the frame finds nothing bound.
        EXPECT_EQ(eval(state, "(set_led_rgb(0, 1, 1, 1))"), "nil");
        EXPECT_EQ(run[0], fx::kBlankPixel) << script;
    }
}

TEST(LuaRenderSlice, FailingGlobalSetIsSkipped) {
    // A globals table that refuses `delta` still gets every other global.
    auto state = prepared(R"lua(
setmetatable(_G, {__newindex = function(t, k, v) if k == 'delta' then error('no') end rawset(t, k, v) end})
function render() seen = tostring(delta) .. ' ' .. led_end end
)lua");
    ASSERT_TRUE(render_once(state, strip_context(4), {}, {}, 0, 4).ok());
    EXPECT_EQ(eval(state, "seen"), "nil 4");
}

// Only frame 0 loops. The second call uses the same state, so it passes only if the abort leaves
// that state usable and the time already spent does not count against the next frame.
TEST(LuaRenderSlice, RunawayRenderStopsAndTheNextFrameWorks) {
    auto state = prepared("function render() if frame == 0 then while true do end end set_led_rgb(0, 1, 0, 0) end",
                          quick_limits());
    std::vector<fx::LinRgba> run(1, fx::kBlankPixel);
    auto ctx = strip_context(1);
    auto first = fl::render_lua_slice(state, ctx, {}, {}, {}, run, 0);
    ASSERT_FALSE(first.ok());
    EXPECT_TRUE(starts_with(first.error(), "runtime error: script:1: time budget of 150 ms exceeded\nstack traceback:"))
        << first.error();
    ctx.frame = 1;
    ASSERT_TRUE(fl::render_lua_slice(state, ctx, {}, {}, {}, run, 0).ok());
    EXPECT_EQ(run[0].r, 1.0f);
}

// The growing table is local, so it becomes garbage once the call is aborted and the next frame
// has room again. The message is compared whole: unlike the time limit's error, it has no
// traceback.
TEST(LuaRenderSlice, UnboundedAllocationStopsAndTheNextFrameWorks) {
    auto state = prepared(
        "function render() if frame == 0 then local t = {} while true do t[#t + 1] = {} end end "
        "set_led_rgb(0, 1, 0, 0) end",
        memory_limits());
    std::vector<fx::LinRgba> run(1, fx::kBlankPixel);
    auto ctx = strip_context(1);
    auto first = fl::render_lua_slice(state, ctx, {}, {}, {}, run, 0);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "memory error: not enough memory (script memory limit of 16 MiB reached)");
    ctx.frame = 1;
    ASSERT_TRUE(fl::render_lua_slice(state, ctx, {}, {}, {}, run, 0).ok());
    EXPECT_EQ(run[0].r, 1.0f);
}
