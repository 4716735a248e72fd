// A script whose render never returns, as a live slot and as a timeline
// segment, through `glowmere --stdio`: the Art-Net receiver keeps getting
// frames at about the rate of the same rig without the script, and the script
// is refused before it starts (live slot) or reported once and switched off
// instead of costing its budget on every frame. Rates are only compared with
// each other, measured in the same test.

#include <algorithm>
#include <chrono>

#include "e2e_support.hpp"
#include "platform/e2e/bridge_test_support.hpp"

using namespace glowmere::test;
using glowmere::testing::UdpReceiver;
using nlohmann::json;

namespace {

constexpr const char* kEndlessRender = "function render() while true do end end";
constexpr const char* kEndlessLater = "function render() if frame > 0 then while true do end end end";
constexpr const char* kSwitchedOff = "Lua effect switched off";

// ArtDmx frames of universe 0 that arrive within `window`, whatever they hold.
int frames_within(UdpReceiver& receiver, std::chrono::milliseconds window) {
    while (receiver.receive(0)) {
    }
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
        auto p = receiver.receive(50);
        if (!p) continue;
        if (auto f = decode_artdmx(*p); f && f->universe == 0) ++frames;
    }
    return frames;
}

// Lines already written by the program: the events named `name` among them.
std::vector<json> drain_events(BridgeProcess& p, const std::string& name) {
    std::vector<json> found;
    for (const auto& e : p.take_events())
        if (e.value("event", std::string()) == name) found.push_back(e["payload"]);
    // Playback emits events all the time: read for a while, not until quiet.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        auto m = p.read_message(std::chrono::milliseconds(50));
        if (m && m->value("event", std::string()) == name) found.push_back((*m)["payload"]);
    }
    return found;
}

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

std::string endless_sequence(const json& definition) {
    const json segment = {
        {"id", "seg-endless"},
        {"label", "Endlos"},
        {"effect_definition", definition},
        {"start_ms", 0},
        {"end_ms", 600000},
        {"track", 0},
        {"blend_mode", "Normal"},
        {"opacity", 1.0},
        {"transition",
         {{"fade_in_ms", 0}, {"fade_out_ms", 0}, {"fade_in_easing", "Linear"}, {"fade_out_easing", "Linear"}}},
        {"parameter", json::object()},
        {"automations", json::array()},
        {"color", "#ff0000"}};
    return json{
        {"id", "show"}, {"label", "Show"}, {"duration_ms", 600000}, {"segments", {segment}}, {"loop_active", false}}
        .dump();
}

}  // namespace

TEST(ScriptBudgetThroughTheBridge, AnEndlessRenderCostsOneHitchAndIsReportedOnce) {
    const auto window = std::chrono::milliseconds(2000);
    UdpReceiver receiver;
    BridgeProcess p;
    ASSERT_TRUE(wait_for_startup(p));
    const auto device = new_device(p, "add_device", {{"name", "Node"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}});
    new_fixture(p, device, 0, 10);
    ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());

    // The same rig with a script that returns.
    auto fine = p.call("start_lua_effect", {{"sourceCode", "function render() end"}});
    ASSERT_TRUE(fine["ok"].is_string()) << fine.dump();
    const int without = frames_within(receiver, window);
    ASSERT_EQ(p.call("stop_effect", {{"slotId", fine["ok"]}})["ok"], nullptr);
    ASSERT_GT(without, 0);

    // A live slot whose first render never returns is refused before it
    // reaches the render loop; one that runs away from its second frame on
    // passes that trial and is switched off in the loop.
    auto refused = p.call("start_lua_effect", {{"sourceCode", kEndlessRender}, {"name", "Endlos"}});
    EXPECT_EQ(refused["error"],
              "Lua script refused: its first render() did not finish within the frame budget of 66 ms")
        << refused.dump();
    auto slot = p.call("start_lua_effect", {{"sourceCode", kEndlessLater}, {"name", "Endlos"}});
    ASSERT_TRUE(slot["ok"].is_string()) << slot.dump();
    ASSERT_TRUE(wait_for_log(p, kSwitchedOff));
    const int with_slot = frames_within(receiver, window);
    const auto errors = drain_events(p, "script-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["slot_id"], slot["ok"]);
    EXPECT_NE(errors[0]["message"].get<std::string>().find("time budget"), std::string::npos) << errors[0].dump();
    ASSERT_EQ(p.call("stop_effect", {{"slotId", slot["ok"]}})["ok"], nullptr);

    // A timeline segment with the same script.
    auto made =
        p.call("create_hfx_from_script", {{"name", "Endlos"}, {"description", ""}, {"sourceCode", kEndlessRender}});
    ASSERT_TRUE(made["ok"].is_string()) << made.dump();
    const json definition = json::parse(made["ok"].get<std::string>());
    ASSERT_EQ(p.call("set_sequence", {{"sequenceJson", endless_sequence(definition)}})["ok"], nullptr);
    ASSERT_EQ(p.call("play_sequence")["ok"], nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count_of(p.read_app_log(), kSwitchedOff) < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int with_segment = frames_within(receiver, window);

    // Without the frame's budget each frame would wait for the script's
    // whole second: about one frame per second instead of about sixty.
    std::cout << "frames in " << window.count() << " ms: without the script " << without << ", endless slot "
              << with_slot << ", endless segment " << with_segment << "\n";
    EXPECT_GE(with_slot * 2, without);
    EXPECT_GE(with_segment * 2, without);

    // One report each: one switch-off, one runtime error per script.
    const std::string log = p.read_app_log();
    EXPECT_EQ(count_of(log, kSwitchedOff), 2) << log;
    EXPECT_EQ(count_of(log, "Lua effect runtime error"), 2) << log;
    EXPECT_TRUE(drain_events(p, "script-error").empty());  // segments raise none
}
