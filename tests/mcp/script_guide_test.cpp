// The script guide keeps its outline and the facts an assistant relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/lua/lua_api.hpp"
#include "mcp/script_guide.hpp"

// Headings are searched with the line breaks around them, so the words must fill a line of their
// own, and "## " does not match inside "### ".
TEST(ScriptGuide, SectionsInOrder) {
    const std::string guide(glowmere::mcp::script_guide());
    EXPECT_TRUE(guide.starts_with("You are an LED effect generator for Glowmere Studio"));
    const std::vector<std::string> headings = {
        "\n## Language\n",
        "\n## IMPORTANT: The render() function\n",
        "\n## IMPORTANT: Division always returns float\n",
        "\n## Setting LEDs\n",
        "\n## Available Variables\n",
        "\n## Multi-core rendering (`parallel`) — for heavy effects on large rigs\n",
        "\n## 2D Matrix Position Access\n",
        "\n## Audio Variables (Microphone Input)\n",
        "\n### Audio-Reactive Example: Bass Pulse\n",
        "\n### Audio-Reactive Example: Beat Flash\n",
        "\n## Parameters (Dynamic Values)\n",
        "\n### Parameter Definition Format\n",
        "\n### Available Parameter Types\n",
        "\n### Example with parameters\n",
        "\n## Available Math Functions\n",
        "\n## Persistent State\n",
        "\n## LED Model\n",
        "\n### 1D Strip\n",
        "\n### 2D Matrix\n",
        "\n## Rules\n",
        "\n## Examples\n",
        "\n### 1D: Animated rainbow gradient\n",
        "\n### 2D: Concentric rings\n",
        "\n### 2D: Spiral\n",
        "\n### 2D: Multi-source ring waves\n",
        "\n### 1D: Running dot with persistence\n",
    };
    // Each search starts where the last match ended. A heading that exists but has moved ahead of
    // its predecessor is therefore not found, which is how the order is checked.
    std::size_t at = 0;
    for (const auto& heading : headings) {
        const auto found = guide.find(heading, at);
        // Stops at the first missing heading: adding to npos would wrap round to a small offset,
        // and the later searches would start from a meaningless place.
        ASSERT_NE(found, std::string::npos) << heading;
        at = found + heading.size();
    }
    EXPECT_TRUE(guide.ends_with("```\n"));  // the last example closes the text
}

TEST(ScriptGuide, NamesTheInterface) {
    const std::string guide(glowmere::mcp::script_guide());
    // Facts are matched as literal text, backticks and argument names included, at any position.
    // Renaming a function or variable in the guide means changing its entry here too.
    for (const char* fact : {"set_led_hsv(i, h, s, v)",
                             "set_led_rgb(i, r, g, b)",
                             "set_led_rgba(i, r, g, b, a)",
                             "set_led_cct(i, bri, ct)",
                             "`time`",
                             "`delta`",
                             "`frame`",
                             "`led_count`",
                             "`matrix_breite`",
                             "`matrix_hoehe`",
                             "`led_start`",
                             "`led_end`",
                             "parallel = true",
                             "for_each_led(fn)",
                             "pos_x(i)",
                             "pos_y(i)",
                             "`audio_bass`",
                             "`audio_mids`",
                             "`audio_highs`",
                             "`audio_volume`",
                             "`audio_beat`",
                             "-- @params:",
                             "param_<id>",
                             "`sin(x)`",
                             "`atan2(y, x)`",
                             "`pow(x, y)`",
                             "`fmod(x, y)`",
                             "`clamp(x, lo, hi)`",
                             "`lerp(a, b, t)`",
                             "`min(a, b)`",
                             "`pi`",
                             "2700 K",
                             "6500 K",
                             "`//`"})
        EXPECT_NE(guide.find(fact), std::string::npos) << fact;
}

// Takes the Lua code blocks out of the guide and runs the complete ones through
// validate_lua_source, so that an assistant copying an example gets a script that passes
// validation.
TEST(ScriptGuide, WholeExamplesPassTheCheck) {
    const std::string guide(glowmere::mcp::script_guide());
    const std::string open = "```lua\n", close = "```\n";
    int checked = 0;
    // The loop header has no step of its own: the body moves `at` past the opening fence and then
    // past the closing one, so the next search cannot hit the same block again.
    for (auto at = guide.find(open); at != std::string::npos; at = guide.find(open, at)) {
        at += open.size();
        const auto end = guide.find(close, at);
        // An unclosed block ends the test, as the length computed below needs a real end position.
        ASSERT_NE(end, std::string::npos);
        const std::string script = guide.substr(at, end - at);
        // Fragments without render() are partial on purpose.
        if (script.find("function render()") != std::string::npos) {
            // Validation also runs the script's top level, so an example must do more than
            // compile.
            auto valid = glowmere::effects::lua::validate_lua_source(script);
            EXPECT_TRUE(valid.ok()) << script << (valid.ok() ? "" : valid.error());
            ++checked;
        }
        // Going on behind the closing fence keeps its backticks from being taken for part of the
        // next opening one.
        at = end + close.size();
    }
    // Without this lower bound the test would pass having checked nothing, for instance if the
    // fences were written differently and the search found no block.
    EXPECT_GE(checked, 10);
}
