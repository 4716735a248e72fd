// Timeline transport through `glowmere --stdio`: a loaded sequence takes over
// from a live slot, plays, pauses, seeks, stops and loops as its
// "sequence-state" events show, and its frames reach an Art-Net receiver.

#include "e2e_support.hpp"
#include "support/show_fixtures.hpp"

using namespace glowmere::test;
using glowmere::testing::UdpReceiver;
using nlohmann::json;

namespace {

// One green solid-colour segment over the whole minute, on track 0.
std::string green_sequence() { return one_minute_sequence("show"); }

std::function<bool(const json&)> state_is(const std::string& state) {
    return [state](const json& payload) { return payload["state"] == state; };
}

TEST(TimelineThroughTheBridge, PlayPauseSeekStopAndLoopAsTheStateEventsShow) {
    UdpReceiver receiver;
    BridgeProcess p;
    const auto device = new_device(p, "add_device", {{"name", "C"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}});
    new_fixture(p, device, 0, 200);
    ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());
    const std::string slot = p.call("start_effect", {{"effectId", "volltonfarbe"}})["ok"];
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(170, 255, 0, 0)));

    // Loading stops the live slot (one event from the render loop) and
    // "sequence-state" starts: stopped at 0, the segment active there.
    std::vector<std::string> raw;
    auto loaded = call_keeping_raw_events(p, "set_sequence", {{"sequenceJson", green_sequence()}}, raw);
    EXPECT_EQ(loaded["ok"], nullptr) << loaded.dump();
    // Lines up to the first "sequence-state", as the front end reads them.
    std::string line;
    for (int i = 0; i < 1000 && line.find("\"sequence-state\"") == std::string::npos; ++i) {
        if (!p.read_message()) break;
        line = p.last_line();
        if (line.find("render-stats") == std::string::npos) raw.push_back(line);
    }
    EXPECT_EQ(
        line,
        R"({"event":"sequence-state","payload":{"position_ms":0,"duration_ms":60000,"state":"Stopped","active_segment_ids":["seg-1"],"loop_active":false,"sequence_id":"show"}})");
    const std::string slot_stopped = R"({"event":"effekt-gestoppt","payload":{"slot_id":")" + slot + "\"}}";
    EXPECT_EQ(std::count(raw.begin(), raw.end(), slot_stopped), 1) << ::testing::PrintToString(raw);
    EXPECT_EQ(p.call("get_active_effects")["ok"], json::array());

    // Play: the position advances and the segment's green goes out.
    EXPECT_EQ(p.call("play_sequence")["ok"], nullptr);
    auto running = wait_for_event(p, "sequence-state",
                                  [](const json& s) { return s["state"] == "Running" && s["position_ms"] > 0; });
    ASSERT_TRUE(running);
    const std::uint64_t first = (*running)["position_ms"];
    auto later = wait_for_event(p, "sequence-state", [&](const json& s) { return s["position_ms"] > first; });
    ASSERT_TRUE(later);
    EXPECT_EQ((*later)["state"], "Running");
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(170, 0, 255, 0)));
    EXPECT_TRUE(artnet_shows(receiver, 1, rgb_universe(30, 0, 255, 0)));

    // Pause holds the position.
    EXPECT_EQ(p.call("pause_sequence")["ok"], nullptr);
    auto paused = wait_for_event(p, "sequence-state", state_is("Paused"));
    ASSERT_TRUE(paused);
    auto still = wait_for_event(p, "sequence-state", state_is("Paused"));
    ASSERT_TRUE(still);
    EXPECT_EQ((*still)["position_ms"], (*paused)["position_ms"]);

    // Seeking while paused; past the end is the end.
    EXPECT_EQ(p.call("set_sequence_position", {{"positionMs", 2500}})["ok"], nullptr);
    EXPECT_TRUE(wait_for_event(p, "sequence-state",
                               [](const json& s) { return s["state"] == "Paused" && s["position_ms"] == 2500; }));
    EXPECT_EQ(p.call("set_sequence_position", {{"positionMs", 999999}})["ok"], nullptr);
    EXPECT_TRUE(wait_for_event(p, "sequence-state", [](const json& s) { return s["position_ms"] == 60000; }));

    // Stop returns to 0.
    EXPECT_EQ(p.call("stop_sequence")["ok"], nullptr);
    EXPECT_TRUE(wait_for_event(p, "sequence-state",
                               [](const json& s) { return s["state"] == "Stopped" && s["position_ms"] == 0; }));

    // The loop flag shows in the state; running resumes from 0.
    EXPECT_EQ(p.call("set_sequence_loop", {{"loopActive", true}})["ok"], nullptr);
    EXPECT_TRUE(wait_for_event(p, "sequence-state", [](const json& s) { return s["loop_active"] == true; }));
    EXPECT_EQ(p.call("set_sequence_crossfade", {{"crossfadeMs", 500}})["ok"], nullptr);
    EXPECT_EQ(p.call("play_sequence")["ok"], nullptr);
    EXPECT_TRUE(wait_for_event(p, "sequence-state", state_is("Running")));
}

TEST(TimelineThroughTheBridge, BadSequenceTextsAreRefusedAndTheLoadedOnePlaysOn) {
    BridgeProcess p;
    auto bad = p.call("set_sequence", {{"sequenceJson", R"({"id":"x"})"}});
    ASSERT_TRUE(bad["error"].is_string()) << bad.dump();
    EXPECT_EQ(bad["error"].get<std::string>().rfind("Sequence-JSON ungueltig: missing field `", 0), 0u) << bad.dump();

    ASSERT_EQ(p.call("set_sequence", {{"sequenceJson", green_sequence()}})["ok"], nullptr);
    ASSERT_TRUE(wait_for_event(p, "sequence-state"));
    EXPECT_TRUE(p.call("set_sequence", {{"sequenceJson", "{"}}).contains("error"));
    EXPECT_TRUE(wait_for_event(p, "sequence-state", [](const json& s) { return s["sequence_id"] == "show"; }));
    EXPECT_EQ(p.call("set_segment_parameter",
                     {{"segmentId", "seg-1"}, {"parameterId", "farbe"}, {"valueJson", "[1]"}})["error"],
              "Parameterwert muss ein JSON-Objekt sein");
}

}  // namespace
