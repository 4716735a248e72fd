/*
 * Exercises a complete Lua effect: building it from a definition, sharing a frame among several
 * Lua states, and reporting errors. A script that sets `parallel` gets several states, and from
 * 1024 LEDs each renders its own run of the strip; smaller strips and other scripts use the first
 * state alone. A failed frame leaves one error, which take_error hands out once. With a
 * script_budget in the context, a render that overruns it switches the effect off, and
 * try_first_frame can refuse such a script beforehand. Most tests build their effect with make and
 * read the outcome from the pixels and from take_error.
 */
#include <gtest/gtest.h>

#include "effects/instantiate_effect.hpp"
#include "effects/lua/lua_effect.hpp"
#include "effects/lua/lua_test_helpers.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using namespace lua_test;

namespace {

// Returns null after recording a failed expectation, so a caller that cannot go on without the
// effect needs its own assertion. `cores` stands in for the machine's parallelism, which keeps the
// number of states independent of the test machine.
std::unique_ptr<fl::LuaEffect> make(std::string source, std::size_t cores = 8,
                                    std::vector<fx::ParameterDefinition> parameters = {}, fl::LuaLimits limits = {}) {
    fl::LuaEffectOptions options;
    options.available_parallelism = cores;
    options.limits = limits;
    auto made = fl::make_lua_effect(lua_definition(std::move(source), std::move(parameters)), options);
    EXPECT_TRUE(made.ok()) << made.error();
    return made.ok() ? std::move(made).value() : nullptr;
}

// Every LED records (led_start, led_end) of the run that wrote it. The loop
// over the whole context shows that writes outside a run are dropped.
constexpr const char* kRunRecorder = R"lua(
parallel = true
function render()
  for i = 0, led_count - 1 do set_led_rgb(i, led_start, led_end, 0) end
end
)lua";

// The runs as seen in the output: (start, end) of each maximal stretch.
std::vector<std::pair<int, int>> runs_in(const std::vector<fx::LinRgba>& out) {
    std::vector<std::pair<int, int>> runs;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // kRunRecorder stores the run's start in red and its end in green; both are whole numbers
        // small enough for float to hold exactly.
        const std::pair<int, int> run{static_cast<int>(out[i].r), static_cast<int>(out[i].g)};
        // Adds an entry only where the pair changes, so 128 equal pixels become a single (0, 128).
        if (runs.empty() || runs.back() != run) runs.push_back(run);
        EXPECT_LE(run.first, static_cast<int>(i));
        EXPECT_LT(static_cast<int>(i), run.second) << "LED " << i << " written by a run it is not in";
    }
    return runs;
}

std::vector<fx::LinRgba> render_leds(fl::LuaEffect& effect, std::size_t n) {
    // A new buffer for each call, so no pixel of an earlier frame can pass for one of this frame.
    std::vector<fx::LinRgba> out(n, fx::kBlankPixel);
    effect.render(strip_context(n), {}, out);
    return out;
}

fx::ParameterDefinition float_parameter(std::string id) {
    return fx::ParameterDefinition{std::move(id), "P", std::nullopt, std::nullopt, fx::FloatConfig{}, true};
}

}  // namespace

TEST(LuaEffect, InstantiateEffectBuildsTheLuaBranch) {
    // Left empty on purpose of the check: a Lua definition is built without a registry entry.
    fx::EffectRegistry registry;
    auto made = fx::instantiate_effect(
        registry, lua_definition("function render() set_led_rgb(0, 1, 0, 0) end", {float_parameter("speed")}));
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ((*made)->definition().id, "lua-test");
    ASSERT_EQ((*made)->definition().parameter.size(), 1u);
    std::vector<fx::LinRgba> out(2, fx::kBlankPixel);
    (*made)->render(strip_context(2), {}, out);
    EXPECT_EQ(out[0], (fx::LinRgba{1, 0, 0, 1, 0, 0.5f}));
    EXPECT_EQ(out[1], fx::kBlankPixel);
    EXPECT_FALSE((*made)->take_error().has_value());

    // A script that does not compile fails here, before there is an effect to render.
    auto broken = fx::instantiate_effect(registry, lua_definition("function render( end"));
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(starts_with(broken.error(), "Lua-Kompilierungsfehler: syntax error: script:1:")) << broken.error();
}

TEST(LuaEffect, StateCountFollowsTheParallelFlagAndTheCores) {
    struct Case {
        const char* script;
        std::size_t cores;
        std::size_t states;
        bool parallel;
    };
    // The number of states is the core count held between 1 and 8, and always 1 without the flag:
    // 16 cores give 8, unknown parallelism gives 1. Truth follows Lua's rule, so 0 and 'no' both
    // switch it on.
    const Case cases[] = {
        {"function render() end", 8, 1, false},
        {"parallel = false function render() end", 8, 1, false},
        {"parallel = true function render() end", 3, 3, true},
        {"parallel = true function render() end", 16, 8, true},
        {"parallel = true function render() end", 0, 1, true},  // parallelism unknown
        {"parallel = 0 function render() end", 4, 4, true},     // any value but nil/false is true
        {"parallel = 'no' function render() end", 2, 2, true},
        // A globals table whose lookup fails reads as false.
        {"function render() end setmetatable(_G, {__index = function() error('no') end})", 8, 1, false},
    };
    for (const auto& c : cases) {
        auto effect = make(c.script, c.cores);
        ASSERT_NE(effect, nullptr) << c.script;
        EXPECT_EQ(effect->state_count(), c.states) << c.script;
        EXPECT_EQ(effect->parallel(), c.parallel) << c.script;
    }
}

TEST(LuaEffect, GlobalNamesPrefixEveryDeclaredParameter) {
    std::vector<fx::ParameterDefinition> params = {float_parameter("speed"), float_parameter("farbe"),
                                                   float_parameter("speed")};
    params[1].param_type = fx::ColorConfig{};
    auto effect = make("function render() end", 1, params);
    ASSERT_NE(effect, nullptr);
    // The repeated "speed" appears once, names keep the order of their first declaration, and a
    // colour parameter gets the same prefix as a number.
    EXPECT_EQ(effect->global_names(), (fl::GlobalNames{{"speed", "param_speed"}, {"farbe", "param_farbe"}}));
}

TEST(LuaEffect, ParallelOnlyFrom1024Leds) {
    auto effect = make(kRunRecorder, 8);
    ASSERT_NE(effect, nullptr);
    // One LED below the threshold: the script is parallel and has eight states, yet a single run
    // covers the strip.
    EXPECT_EQ(runs_in(render_leds(*effect, 1023)), (std::vector<std::pair<int, int>>{{0, 1023}}));
    EXPECT_EQ(runs_in(render_leds(*effect, 1024)),
              (std::vector<std::pair<int, int>>{
                  {0, 128}, {128, 256}, {256, 384}, {384, 512}, {512, 640}, {640, 768}, {768, 896}, {896, 1024}}));
    // Run length is the LED count divided by the states, rounded up: 1025 / 8 gives 129. Seven
    // full runs end at 903 and the last gets the remaining 122.
    EXPECT_EQ(runs_in(render_leds(*effect, 1025)),
              (std::vector<std::pair<int, int>>{
                  {0, 129}, {129, 258}, {258, 387}, {387, 516}, {516, 645}, {645, 774}, {774, 903}, {903, 1025}}));
    EXPECT_FALSE(effect->take_error().has_value());

    auto three = make(kRunRecorder, 3);
    // 1024 / 3 rounds up to 342, which leaves 340 LEDs for the last run.
    EXPECT_EQ(runs_in(render_leds(*three, 1024)),
              (std::vector<std::pair<int, int>>{{0, 342}, {342, 684}, {684, 1024}}));

    // Without the flag every size renders in one run.
    auto serial = make("function render() for_each_led(function(i) set_led_rgb(i, led_start, led_end, 0) end) end", 8);
    EXPECT_EQ(runs_in(render_leds(*serial, 4096)), (std::vector<std::pair<int, int>>{{0, 4096}}));
}

TEST(LuaEffect, ParallelPictureMatchesSerialForStatelessScripts) {
    // The colour depends only on the LED's index and the time, so it does not matter which state
    // draws it. A script that kept counters in globals could differ between the two.
    const std::string body =
        "function render() for_each_led(function(i) set_led_hsv(i, i * 7 + time * 30, 1, 0.5) end) end";
    auto parallel = make("parallel = true " + body, 8);
    auto serial = make(body, 8);
    auto ctx = strip_context(5000);
    ctx.time = 1.25;
    std::vector<fx::LinRgba> a(5000, fx::kBlankPixel), b(5000, fx::kBlankPixel);
    parallel->render(ctx, {}, a);
    serial->render(ctx, {}, b);
    EXPECT_EQ(a, b);
}

TEST(LuaEffect, EachStateKeepsItsOwnGlobals) {
    auto effect = make(
        "parallel = true calls = 0 function render() calls = calls + 1 "
        "for_each_led(function(i) set_led_rgb(i, calls, 0, 0) end) end",
        4);
    render_leds(*effect, 100);  // serial: state 0 only
    // 2048 LEDs over four states are runs of 512, so LED 600 belongs to state 1 and LED 2047 to
    // state 3. Only state 0 has counted a call before.
    const auto out = render_leds(*effect, 2048);
    EXPECT_EQ(out[0].r, 2.0f);    // state 0: second call
    EXPECT_EQ(out[600].r, 1.0f);  // state 1: first call
    EXPECT_EQ(out[2047].r, 1.0f);
}

TEST(LuaEffect, LowestFailingRunIsKeptAndLogged) {
    glowmere::log::ScopedCapture capture;
    auto effect = make(
        "parallel = true function render() "
        "if led_start == 256 or led_start == 640 then error('run ' .. led_start) end "
        "for_each_led(function(i) set_led_rgb(i, 1, 1, 1) end) end",
        8);
    const auto out = render_leds(*effect, 1024);
    auto error = effect->take_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(starts_with(*error, "runtime error: script:1: run 256\nstack traceback:")) << *error;
    // Taking the error clears it; the second failed run leaves nothing behind either.
    EXPECT_FALSE(effect->take_error().has_value()) << "taken once";
    // The other runs finished; the failed runs wrote nothing.
    EXPECT_EQ(out[0].r, 1.0f);
    EXPECT_EQ(out[256], fx::kBlankPixel);
    EXPECT_EQ(out[640], fx::kBlankPixel);
    EXPECT_EQ(out[1023].r, 1.0f);
    const auto records = capture.sink().records();
    // Two runs failed, but the frame writes a single log record, with the same text that
    // take_error returned.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, glowmere::log::Level::Error);
    EXPECT_EQ(records[0].target, "lua");
    EXPECT_EQ(records[0].message, "Lua effect runtime error: " + *error);
}

TEST(LuaEffect, NewerErrorReplacesAnUntakenOne) {
    // Level 0 keeps Lua from adding the script position, so the text begins directly with the
    // frame number.
    auto effect = make("function render() error('frame ' .. frame, 0) end", 1);
    auto ctx = strip_context(1);
    std::vector<fx::LinRgba> out(1);
    effect->render(ctx, {}, out);
    ctx.frame = 1;
    // The error of frame 0 has not been taken yet. It is overwritten, not queued, so only frame 1
    // can be read afterwards.
    effect->render(ctx, {}, out);
    auto error = effect->take_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(starts_with(*error, "runtime error: frame 1\nstack traceback:")) << *error;
    EXPECT_FALSE(effect->take_error().has_value());
}

TEST(LuaEffect, MissingRenderFailsEveryFrame) {
    glowmere::log::ScopedCapture capture;
    // Building succeeds without a render function; the lack shows only when a frame asks for it.
    auto effect = make("x = 1", 1);
    for (int frame = 0; frame < 2; ++frame) {
        render_leds(*effect, 3);
        // Taken in each round, so the second round proves that the error is raised anew and is not
        // a leftover.
        EXPECT_EQ(effect->take_error(), "error converting Lua nil to function");
    }
    EXPECT_TRUE(capture.sink().contains("Lua effect runtime error: error converting Lua nil to function"));
}

TEST(LuaEffect, RunawayParallelRenderStopsAndTheNextFrameWorks) {
    // Only frame 0 loops, in all eight states at once. The limit comes from the effect's own
    // options and the context sets no script_budget, so the overrun costs this one frame and does
    // not switch the effect off.
    auto effect = make(
        "parallel = true function render() if frame == 0 then while true do end end "
        "for_each_led(function(i) set_led_rgb(i, 1, 0, 0) end) end",
        8, {}, quick_limits());
    auto ctx = strip_context(2048);
    std::vector<fx::LinRgba> out(2048, fx::kBlankPixel);
    effect->render(ctx, {}, out);
    auto error = effect->take_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(starts_with(*error, "runtime error: script:1: time budget of 150 ms exceeded")) << *error;
    ctx.frame = 1;
    effect->render(ctx, {}, out);
    EXPECT_FALSE(effect->take_error().has_value());
    // Red in every pixel shows that all eight states can be used again after being interrupted.
    for (const auto& px : out) ASSERT_EQ(px.r, 1.0f);
}

TEST(LuaEffect, RunawayTopLevelCodeFailsInstantiation) {
    fl::LuaEffectOptions options;
    options.limits = quick_limits();
    // The loop stands before the definition of render, so top-level code never gets that far, and
    // the budget has to end it while the effect is being built.
    auto made = fl::make_lua_effect(lua_definition("while true do end function render() end"), options);
    ASSERT_FALSE(made.ok());
    EXPECT_TRUE(
        starts_with(made.error(), "Lua-Kompilierungsfehler: runtime error: script:1: time budget of 150 ms exceeded"))
        << made.error();
}

TEST(LuaEffectFrameBudget, ARenderOverTheFramesBudgetIsReportedOnceAndSwitchesTheEffectOff) {
    // Frame 0 writes red; every later frame loops without end.
    auto effect = make("function render() set_led_rgb(0, 1, 0, 0) if frame > 0 then while true do end end end", 1);
    ASSERT_TRUE(effect);
    std::vector<fx::LinRgba> out(2);
    auto ctx = strip_context(2);
    // The frame's own budget is what sets the limit here, as the 20 ms in the expected error
    // shows; the options given to make are the defaults.
    ctx.script_budget = std::chrono::milliseconds(20);
    effect->render(ctx, {}, out);
    EXPECT_EQ(effect->take_error(), std::nullopt);

    ctx.frame = 1;
    effect->render(ctx, {}, out);
    auto error = effect->take_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("time budget of 20 ms exceeded"), std::string::npos) << *error;

    // Off for the rest of the run: nothing is rendered, nothing more reported.
    for (int i = 0; i < 3; ++i) {
        std::vector<fx::LinRgba> fresh(2);
        effect->render(ctx, {}, fresh);
        // The script writes red before it starts looping, so a pixel still at 0 means that it was
        // not entered at all, not merely stopped again.
        EXPECT_EQ(fresh[0].r, 0.0f);
        EXPECT_EQ(effect->take_error(), std::nullopt);
    }
}

TEST(LuaEffectFrameBudget, OrdinaryErrorsAndRendersWithoutAFrameBudgetKeepRunning) {
    auto failing = make("function render() set_led_rgb(0, 1, 0, 0) error('bad') end", 1);
    ASSERT_TRUE(failing);
    std::vector<fx::LinRgba> out(1);
    auto ctx = strip_context(1);
    // The budget is set but not exceeded: the script fails at once with an error of its own, which
    // must not switch the effect off.
    ctx.script_budget = std::chrono::milliseconds(20);
    for (int i = 0; i < 3; ++i) {
        // Cleared for each frame, so the red found below was written by this frame before its
        // error.
        out[0] = fx::LinRgba{};
        failing->render(ctx, {}, out);
        EXPECT_TRUE(failing->take_error().has_value());  // one report per frame, as before
        EXPECT_EQ(out[0].r, 1.0f);
    }

    // Without a frame budget (offline renders) a spent budget is an error, no more.
    fl::LuaLimits limits;
    limits.time_budget = std::chrono::milliseconds(20);
    auto slow =
        make("function render() if frame > 0 then while true do end end set_led_rgb(0, 1, 0, 0) end", 1, {}, limits);
    ASSERT_TRUE(slow);
    auto plain = strip_context(1);
    // The overrunning frame comes first. The good frame after it then shows that the effect is
    // still running.
    plain.frame = 1;
    slow->render(plain, {}, out);
    EXPECT_TRUE(slow->take_error().has_value());
    // Frame 0 skips the loop and must draw normally, with no error left from the frame before.
    plain.frame = 0;
    out[0] = fx::LinRgba{};
    slow->render(plain, {}, out);
    EXPECT_EQ(slow->take_error(), std::nullopt);
    EXPECT_EQ(out[0].r, 1.0f);
}

TEST(LuaEffectFirstFrameTrial, AFirstRenderThatNeverEndsIsRefusedWithTheFrameBudgetInItsText) {
    const struct {
        const char* source;
        std::size_t cores;
        std::size_t leds;
    } runaways[] = {
        {"function render() while true do end end", 1, 4},
        // Parallel states on workers, from 1024 LEDs.
        {"parallel = true function render() while true do end end", 2, 2048},
        // Catching the budget error does not help.
        {"function render() while true do pcall(function() while true do end end) end end", 1, 4},
    };
    for (const auto& r : runaways) {
        auto effect = make(r.source, r.cores);
        ASSERT_TRUE(effect);
        std::vector<fx::LinRgba> out(r.leds);
        auto ctx = strip_context(r.leds);
        ctx.script_budget = std::chrono::milliseconds(30);
        // The refusal comes back as the return value, not through take_error, and names the budget
        // from the context. In the parallel case two states each loop over half of the 2048 LEDs,
        // yet one answer is given.
        const auto tried = effect->try_first_frame(ctx, {}, out);
        ASSERT_FALSE(tried.ok()) << r.source;
        EXPECT_EQ(tried.error(),
                  "Lua script refused: its first render() did not finish within the frame budget of 30 ms");
        EXPECT_EQ(effect->take_error(), std::nullopt);  // the caller answers with it; nothing kept
    }
}

TEST(LuaEffectFirstFrameTrial, WorkingScriptsAndOrdinaryErrorsPassAndRenderOn) {
    const struct {
        const char* source;
        // Whether the ordinary render after the trial is expected to leave an error.
        bool error_later;
    } cases[] = {
        {"function render() set_led_rgb(0, 1, 0, 0) end", false},
        {"function render() set_led_rgb(0, 1, 0, 0) error('bad') end", true},
        // A missing render is an error of every frame, no refusal.
        {"x = 1", true},
    };
    for (const auto& c : cases) {
        auto effect = make(c.source, 1);
        ASSERT_TRUE(effect);
        std::vector<fx::LinRgba> out(2);
        auto ctx = strip_context(2);
        ctx.script_budget = std::chrono::milliseconds(30);
        // Only running out of time is a refusal. A script that fails quickly passes the trial, and
        // its error shows up with the next render.
        EXPECT_TRUE(effect->try_first_frame(ctx, {}, out).ok()) << c.source;
        out.assign(2, fx::LinRgba{});
        effect->render(ctx, {}, out);
        // For the working script this also shows that the trial itself left no error behind.
        EXPECT_EQ(effect->take_error().has_value(), c.error_later) << c.source;
    }
}
