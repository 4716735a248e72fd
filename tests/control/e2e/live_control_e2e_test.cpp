// The Live Control page from the running program in Debian's Chromium: it
// shows the state and the cues, and a click on a cue card fires that cue.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "commands/e2e/e2e_support.hpp"
#include "control/e2e/control_e2e_support.hpp"
#include "support/show_fixtures.hpp"

using namespace glowmere::test;
using json = nlohmann::json;

namespace {
// The page test's script and its node_modules live beside the fixtures directory, so the path
// steps up one level from it.
const std::filesystem::path kBrowserDir = std::filesystem::path(GLOWMERE_FIXTURES_DIR) / ".." / "control" / "browser";
}

TEST(LiveControlPage, InChromiumAgainstTheProgram) {
    if (glowmere::testing::find_program("node").empty()) GTEST_SKIP() << "node is not installed";
    if (!std::filesystem::exists(kBrowserDir / "node_modules" / "puppeteer-core"))
        GTEST_SKIP() << "puppeteer-core is not installed (scripts/bootstrap.sh installs it)";

    RemoteSettings settings;
    settings.osc = false;
    BridgeProcess p(settings.options());
    ASSERT_TRUE(log_shows(p, "REST control API started"));
    // The second label contains markup and the third is empty, so the page has to cope with both.
    // Cue 2 is the one fired below.
    const std::string cues =
        fmt::format("[{},{},{}]", look_cue("1", "Opening"), show_cue("2", "<b>bold</b>"), look_cue("10", ""));
    ASSERT_EQ(p.call("set_cues", {{"cuesJson", cues}})["ok"], nullptr);

    const auto screenshot = std::filesystem::current_path() / "live_control_page.png";
    const auto run = glowmere::testing::run_program(
        {"node", (kBrowserDir / "live_control.mjs").string(), settings.base(), screenshot.string(), "2"},
        std::chrono::seconds(90));
    // Exit status 77 is the script's way of asking for a skip. It has to be looked at before the
    // check for 0, which would turn the skip into a failure.
    if (run.status == 77) GTEST_SKIP() << run.out;
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const auto seen = json::parse(run.out)["seen"];
    EXPECT_EQ(seen["title"], "Glowmere Studio — Live Control");
    EXPECT_EQ(seen["chip"], "No sequence");
    EXPECT_EQ(seen["percent"], "100%");
    EXPECT_EQ(seen["count"], "3 of 3");
    ASSERT_EQ(seen["cards"].size(), 3u);
    EXPECT_EQ(seen["cards"][1]["label"], "<b>bold</b>");
    // No element came out of the label: the tags in "<b>bold</b>" are shown as text and not read
    // as HTML.
    EXPECT_EQ(seen["cards"][1]["markup"], 0);
    EXPECT_EQ(seen["nowPlaying"], "<b>bold</b>");
    EXPECT_EQ(seen["toast"], "▶ <b>bold</b>");
    EXPECT_TRUE(std::filesystem::exists(screenshot));

    std::string raw;
    // The click must also have reached the program. The raw text of the event is compared, so the
    // order of its keys counts too, and the label must arrive unescaped.
    ASSERT_TRUE(wait_for_event(p, "cue-triggered", {}, &raw));
    EXPECT_EQ(raw, R"({"event":"cue-triggered","payload":{"kind":"show","label":"<b>bold</b>","number":"2"}})");
    const auto status = json::parse(curl("GET", settings.base() + "/api/status").body);
    EXPECT_EQ(status["active_cue"]["number"], "2");
    EXPECT_EQ(status["state"], "Running");
}
