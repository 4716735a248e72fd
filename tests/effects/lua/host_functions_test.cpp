/*
 * Runs small render scripts against a short stretch of pixels and checks what the setters and
 * position functions do. Each body is wrapped in a render function, prepared in a new state and
 * rendered once through render_lua_slice. LED indices count from the start of the whole context,
 * while the pixels seen by the test count from led_start. Pixels start with a marker value, so a
 * test can tell a written pixel from an ignored one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/lua/host_functions.hpp"
#include "effects/lua/render_slice.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

namespace {

// The scripts here never write 9, so a pixel equal to this was left alone.
const fx::LinRgba kUntouched{9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};

// Renders `body` once with a run of `length` LEDs starting at `led_start`,
// the run pre-filled with kUntouched.
struct SliceRender {
    std::vector<fx::LinRgba> run;
    glowmere::util::Status result = glowmere::util::Ok();
};

// The result is returned, not asserted, because some tests expect a failure. Without positions the
// script sees an empty list.
SliceRender render_body(const std::string& body, std::size_t led_start, std::size_t length,
                        std::vector<effects::Position2D> positions = {}) {
    auto state = prepared("function render() " + body + " end");
    SliceRender out;
    out.run.assign(length, kUntouched);
    // The context reaches four LEDs past the run, so led_end itself is a valid LED of the strip
    // that lies outside this run. With start 8 and length 4 the context has 16 LEDs and the run
    // covers 8 to 11.
    auto ctx = strip_context(led_start + length + 4);
    out.result = fl::render_lua_slice(state, ctx, {}, {}, positions, out.run, led_start);
    return out;
}

}  // namespace

// Fields are r, g, b, a, w, ct. What a setter does not take is filled in: the RGB setter gives
// alpha 1, white 0 and ct 0.5, and the CCT setter clears the colour and sets alpha to 1. Values
// such as 2 and -1 pass through unchanged.
TEST(LuaHostFunctions, SettersWriteTheirValuesUnclamped) {
    const fx::LinRgba rgb = render_body("set_led_rgb(0, 2, -1, 0.5)", 0, 1).run[0];
    EXPECT_EQ(rgb, (fx::LinRgba{2.0f, -1.0f, 0.5f, 1.0f, 0.0f, 0.5f}));
    const fx::LinRgba rgba = render_body("set_led_rgba(0, 0.1, 0.2, 0.3, 0.4)", 0, 1).run[0];
    EXPECT_EQ(rgba, (fx::LinRgba{0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.5f}));
    const fx::LinRgba cct = render_body("set_led_cct(0, 0.8, 0.2)", 0, 1).run[0];
    EXPECT_EQ(cct, (fx::LinRgba{0.0f, 0.0f, 0.0f, 1.0f, 0.8f, 0.2f}));
    // Numeric texts are numbers; extra arguments are ignored.
    const fx::LinRgba text = render_body("set_led_rgb('0', '0.25', 1, 0, 'extra')", 0, 1).run[0];
    EXPECT_EQ(text, (fx::LinRgba{0.25f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f}));
}

TEST(LuaHostFunctions, HsvSetterUsesTheHueWheel) {
    struct Case {
        const char* args;
        fx::LinRgba expected;
    };
    const Case cases[] = {
        {"120, 1, 1", {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f}}, {"0, 1, 1", {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},
        {"720, 1, 1", {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},  // same as 0
        {"-30, 1, 1", {1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f}},  // same as 330
        {"240, 2, 1", {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f}},  // s = 2 acts as 1
        {"60, 1, 0", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},   // v = 0 is black
        {"0, 0, 0.5", {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f}},  // no saturation is grey
    };
    for (const auto& c : cases) {
        const fx::LinRgba got = render_body(std::string("set_led_hsv(0, ") + c.args + ")", 0, 1).run[0];
        // The colour channels come out of hue arithmetic, so a small tolerance applies; alpha,
        // white and ct are fixed values and must match exactly.
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.args;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.args;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.args;
        EXPECT_EQ(got.a, 1.0f);
        EXPECT_EQ(got.w, 0.0f);
        EXPECT_EQ(got.ct, 0.5f);
    }
}

TEST(LuaHostFunctions, IndicesAreWholeContextIndicesCutTowardZero) {
    // Run of 4 LEDs starting at LED 10.
    auto r = render_body("set_led_rgb(10, 1, 0, 0) set_led_rgb(12.9, 0, 1, 0) set_led_rgb('13', 0, 0, 1)", 10, 4);
    ASSERT_TRUE(r.result.ok()) << r.result.error();
    // Slot 0 is LED 10, so index 12.9 is cut to 12 and lands in slot 2, and the text '13' lands in
    // slot 3.
    EXPECT_EQ(r.run[0].r, 1.0f);
    EXPECT_EQ(r.run[1], kUntouched);
    EXPECT_EQ(r.run[2].g, 1.0f);  // 12.9 -> 12
    EXPECT_EQ(r.run[3].b, 1.0f);

    auto low = render_body("set_led_rgb(-0.5, 1, 1, 1)", 0, 2);  // -0.5 -> 0
    ASSERT_TRUE(low.result.ok());
    EXPECT_EQ(low.run[0].r, 1.0f);
}

TEST(LuaHostFunctions, WritesOutsideTheBoundRunAreIgnoredSilently) {
    // led_end (one past), an index below led_start (another worker's run), a
    // huge index: nothing written, no error.
    auto r = render_body(
        "set_led_rgb(led_end, 1, 1, 1) set_led_rgb(led_start - 1, 1, 1, 1) "
        "set_led_hsv(1e19, 0, 1, 1) set_led_cct(math.maxinteger, 1, 1)",
        8, 4);
    ASSERT_TRUE(r.result.ok()) << r.result.error();
    for (const auto& px : r.run) EXPECT_EQ(px, kUntouched);
}

TEST(LuaHostFunctions, BadArgumentsRaiseAnErrorAtTheCall) {
    // The limits of an index: -1 is refused although -0.5 is cut to 0 and accepted, and 2^64 is
    // refused although 1e19 is only ignored. NaN, nil and missing values are errors too, and the
    // message names the argument's position and the function.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"set_led_rgb(-1, 1, 1, 1)", "bad argument #1 to 'set_led_rgb'"},
        {"set_led_rgb(-1.0, 1, 1, 1)", "bad argument #1 to 'set_led_rgb'"},
        {"set_led_rgb(2^64, 1, 1, 1)", "bad argument #1 to 'set_led_rgb'"},
        {"set_led_rgb(0/0, 1, 1, 1)", "bad argument #1 to 'set_led_rgb'"},
        {"set_led_rgb(nil, 1, 1, 1)", "bad argument #1 to 'set_led_rgb' (number expected, got nil)"},
        {"set_led_rgb(0, 1, 1)", "bad argument #4 to 'set_led_rgb' (number expected, got no value)"},
        {"set_led_hsv(0, 'red', 1, 1)", "bad argument #2 to 'set_led_hsv' (number expected, got string)"},
        {"set_led_cct(0, true, 1)", "bad argument #2 to 'set_led_cct' (number expected, got boolean)"},
        {"pos_x({})", "bad argument #1 to 'pos_x' (number expected, got table)"},
    };
    for (const auto& [call, message] : cases) {
        // One write before the bad call and one after it show where the script stopped: LED 0
        // holds 5, LED 1 keeps the marker. Earlier writes are not undone.
        auto r = render_body("set_led_rgb(0, 5, 5, 5) " + call + " set_led_rgb(1, 5, 5, 5)", 0, 2);
        ASSERT_FALSE(r.result.ok()) << call;
        EXPECT_TRUE(starts_with(r.result.error(), "runtime error: ")) << r.result.error();
        EXPECT_NE(r.result.error().find(message), std::string::npos) << r.result.error();
        EXPECT_NE(r.result.error().find("\nstack traceback:"), std::string::npos) << r.result.error();
        EXPECT_EQ(r.run[0].r, 5.0f) << "written before the failure";
        EXPECT_EQ(r.run[1], kUntouched) << "the call stops at the failure";
    }
}

TEST(LuaHostFunctions, PositionsComeFromTheBoundListWithDefaults) {
    const std::vector<effects::Position2D> positions = {{0.0f, 0.0f}, {0.25f, 0.75f}, {1.0f, 1.0f}};
    // The three positions are more than the run's two LEDs, and pos_x(2) still works: the lookup
    // is limited by the list, not the run. Index 3 is past its end and gives the defaults, x 0 and
    // y 0.5.
    auto with = render_body("set_led_rgb(0, pos_x(1), pos_y(1), pos_x(2)) set_led_rgb(1, pos_x(3), pos_y(3), 0)", 0, 2,
                            positions);
    ASSERT_TRUE(with.result.ok()) << with.result.error();
    EXPECT_EQ(with.run[0].r, 0.25f);
    EXPECT_EQ(with.run[0].g, 0.75f);
    EXPECT_EQ(with.run[0].b, 1.0f);
    EXPECT_EQ(with.run[1].r, 0.0f);  // beyond the list
    EXPECT_EQ(with.run[1].g, 0.5f);

    auto strip = render_body("set_led_rgb(0, pos_x(0), pos_y(0), pos_y(99))", 0, 1);
    EXPECT_EQ(strip.run[0].r, 0.0f);
    EXPECT_EQ(strip.run[0].g, 0.5f);
    EXPECT_EQ(strip.run[0].b, 0.5f);
}

TEST(LuaHostFunctions, NothingIsBoundOutsideARenderCall) {
    // Top-level code may call the setters: it is prepared fine and writes nothing.
    std::vector<fx::LinRgba> run(2, kUntouched);
    { fl::SliceBindingScope scope(run, 0, {}); }
    // The scope above has already ended, so its run is no longer bound although the vector still
    // exists. A binding left behind would turn pixel 0 white.
    auto state = prepared("set_led_rgb(0, 1, 1, 1) x = pos_x(0) y = pos_y(0) function render() end");
    // The ".0" shows that the default is a Lua float, not an integer.
    EXPECT_EQ(eval(state, "x"), "0.0");
    EXPECT_EQ(eval(state, "y"), "0.5");
    EXPECT_EQ(run[0], kUntouched);
}
