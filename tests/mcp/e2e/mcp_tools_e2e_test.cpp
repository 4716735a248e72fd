// The tools through the real program and the TypeScript SDK's client: an
// assistant sets up an Art-Net rig on a loopback receiver, runs an effect and
// a script, composes and plays a sequence, and meets each family's errors.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "control/e2e/control_e2e_support.hpp"
#include "support/run_program.hpp"
#include "support/udp_receiver.hpp"

using namespace glowmere::test;
using json = nlohmann::json;

namespace {

// parent_path() drops the last component, so a fixtures directory x/fixtures leads to x/mcp/client
// beside it.
const std::filesystem::path kClientDir = std::filesystem::path(GLOWMERE_FIXTURES_DIR).parent_path() / "mcp" / "client";

// What universe 0 showed in one ArtDmx packet (100 RGB LEDs).
enum class Look { Dark, Green, Blue, Other };

// Each flag starts true and a single LED that differs clears it, so a plain colour means all 100
// LEDs show it at full value. Mixed or dimmed frames, such as the rainbow's, end as Other. The
// packet must hold at least 318 bytes, which run() ensures by its size check.
Look look_of(const std::vector<std::uint8_t>& packet) {
    bool dark = true, green = true, blue = true;
    for (std::size_t led = 0; led < 100; ++led) {
        // Channel data begins after the 18-byte ArtDmx header, three bytes per LED: LED 0 is at 18
        // to 20, LED 99 at 315 to 317.
        const std::uint8_t r = packet[18 + 3 * led], g = packet[19 + 3 * led], b = packet[20 + 3 * led];
        dark = dark && r == 0 && g == 0 && b == 0;
        green = green && r == 0 && g == 255 && b == 0;
        blue = blue && r == 0 && g == 0 && b == 255;
    }
    // At most one flag can still be true here, so the order of the tests does not matter.
    return dark ? Look::Dark : green ? Look::Green : blue ? Look::Blue : Look::Other;
}

// Collects the looks of universe 0 while the scenario runs, each change once.
class ArtNetWatcher {
public:
    ArtNetWatcher() : thread_([this] { run(); }) {}
    // The thread uses the other members, so it has to be joined before they are destroyed.
    ~ArtNetWatcher() { stop(); }
    void stop() {
        // Sets the flag before joining, so that run() leaves its loop. The joinable() check makes
        // a second call harmless: the test stops the watcher itself and the destructor does so
        // again.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return receiver_.port(); }
    // Returns a copy made under the lock, so the caller may keep it while the thread goes on
    // appending.
    std::vector<Look> looks() {
        std::lock_guard lock(mutex_);
        return looks_;
    }
    std::set<int> universes() {
        std::lock_guard lock(mutex_);
        return universes_;
    }

private:
    void run() {
        while (!stop_) {
            auto packet = receiver_.receive(50);
            // Only full ArtDmx packets count: 18 bytes of header and 512 channels make 530. This
            // also keeps every index used below and in look_of() in range.
            if (!packet || packet->size() != 530 ||
                std::string(packet->begin(), packet->begin() + 8) != std::string("Art-Net\0", 8))
                continue;
            const int universe = (*packet)[14] | ((*packet)[15] << 8);
            std::lock_guard lock(mutex_);
            // Noted before the filter on universe 0, so the test can see that other universes were
            // sent although their looks are not kept.
            universes_.insert(universe);
            if (universe != 0) continue;
            const Look look = look_of(*packet);
            // A look is stored only when it differs from the last one: Dark, Dark, Green, Dark
            // becomes Dark, Green, Dark. The list thus grows with the changes and not with the
            // frame rate.
            if (looks_.empty() || looks_.back() != look) looks_.push_back(look);
        }
    }

    glowmere::testing::UdpReceiver receiver_;
    std::mutex mutex_;
    std::vector<Look> looks_;
    std::set<int> universes_;
    std::atomic<bool> stop_{false};
    // Must stay the last member: members are initialised in the order of declaration, and the
    // thread starts using the receiver, the mutex and the flag at once.
    std::thread thread_;
};

// `wanted` appears within `seen` in this order.
bool in_order(const std::vector<Look>& seen, const std::vector<Look>& wanted) {
    // The index of the first wanted look not yet met. For seen Other, Dark, Green, Dark, Blue and
    // wanted Other, Green, Blue it goes to 1 at Other, 2 at Green and 3 at Blue, while both Dark
    // looks are passed over.
    std::size_t next = 0;
    for (Look l : seen)
        if (next < wanted.size() && l == wanted[next]) ++next;
    // True when every wanted look was met; an empty list of wanted looks is met by anything.
    return next == wanted.size();
}

class McpToolsThroughTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Both requirements are checked before the program is launched. A skip in SetUp also keeps
        // the test body from running.
        if (glowmere::testing::find_program("node").empty()) GTEST_SKIP() << "node is not installed";
        if (!std::filesystem::exists(kClientDir / "node_modules" / "@modelcontextprotocol" / "sdk"))
            GTEST_SKIP() << "@modelcontextprotocol/sdk is not installed (scripts/bootstrap.sh installs it)";
        BridgeProcess::Options options;
        const std::string settings = json{{"enabled", true}, {"port", port_}, {"password_hash", ""}}.dump(2);
        // The settings are captured by value, so the callback stays valid however long the options
        // keep it.
        options.before_start = [settings](const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "mcp.json") << settings;
        };
        process_ = std::make_unique<BridgeProcess>(options);
        ASSERT_TRUE(log_shows(*process_, "MCP server started on " + url())) << process_->read_app_log();
    }
    // Used for the expected log line and for the client's argument, so both name the same address.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }

    std::uint16_t port_ = free_port(SOCK_STREAM);
    std::unique_ptr<BridgeProcess> process_;
};

// These two build the shapes in which the scenario records a step: code and message for a JSON-RPC
// error, text and isError for a result. Comparing whole objects means that a text() match also
// proves isError to be false.
json error(int code, const std::string& message) { return json{{"code", code}, {"message", message}}; }
json text(const std::string& t) { return json{{"text", t}, {"isError", false}}; }

// The node script plays the whole scenario and prints one JSON summary; all checks on it come
// afterwards. A step therefore fails here by its recorded answer, not at the moment it ran.
TEST_F(McpToolsThroughTheProgram, AnAssistantBuildsARigAndAShow) {
    // Listens before the scenario starts, because its port is passed on the command line and is
    // the address the rig sends to.
    ArtNetWatcher watcher;
    const auto run = glowmere::testing::run_program(
        {"node", (kClientDir / "mcp_tools_scenario.mjs").string(), url(), std::to_string(watcher.port())},
        std::chrono::seconds(90));
    // Ends the collecting first, so looks and universes are final before they are judged.
    watcher.stop();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const json summary = json::parse(run.out);
    ASSERT_FALSE(summary.contains("failure")) << summary["failure"];
    // A const json does not add missing keys on lookup, so each step named below has to be present
    // in the summary.
    const json& s = summary["steps"];

    // The rig.
    const json effects = json::parse(s["list_effects"]["text"].get<std::string>());
    ASSERT_EQ(effects.size(), 22u);
    for (const auto& row : effects) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_TRUE(row.contains("id") && row.contains("name") && row.contains("beschreibung"));
    }
    EXPECT_EQ(s["list_devices_empty"], text("[]"));
    const json device = json::parse(s["add_device"]["text"].get<std::string>());
    EXPECT_EQ(device["protocol"], "ArtNet");
    // The port must come back as a JSON number; the same digits in a string would not be equal.
    EXPECT_EQ(device["connection"], (json{{"ip", "127.0.0.1"}, {"port", watcher.port()}}));
    EXPECT_EQ(s["apply_device_config"], text("Device config applied: 200 total pixels"));
    const json listed = json::parse(s["list_devices"]["text"].get<std::string>());
    EXPECT_EQ(listed[0]["fixtures"][1]["pixel_offset"], 100);

    // The effect and the script, each in a slot numbered from the one counter.
    EXPECT_EQ(s["start_effect"], text("Effect 'regenbogen' started in slot 'mcp-1'"));
    EXPECT_EQ(json::parse(s["get_effect_parameters"]["text"].get<std::string>())[0]["id"], "geschwindigkeit");
    EXPECT_EQ(s["set_parameter"], text("Set parameter 'geschwindigkeit' on slot 'mcp-1'"));
    EXPECT_EQ(s["stop_effect"], text("Stopped all effects"));
    // The guide is compared only by its opening words.
    EXPECT_EQ(s["get_script_guide"]["text"].get<std::string>().rfind(
                  "You are an LED effect generator for Glowmere Studio", 0),
              0u);
    EXPECT_EQ(s["validate_lua_script"], text("Script is valid"));
    // A script that fails validation is still a successful tool call: the complaint is in the text
    // and isError is false.
    EXPECT_EQ(s["validate_lua_script_bad"],
              text("Validation error: Lua-Skript muss eine `function render() ... end` definieren."));
    // The effect had number 1 and the script has 2, so the two validations in between took none.
    EXPECT_EQ(s["run_lua_script"], text("Lua script 'Green' started in slot 'mcp-lua-2'"));
    EXPECT_EQ(s["stop_effect_script"], text("Stopped all effects"));

    // The sequence.
    const json& ids = summary["ids"];
    // Ids differ from run to run, so the expected texts are built from the ids the scenario
    // collected.
    EXPECT_EQ(s["create_sequence"], text("Created sequence '" + ids["sequence"].get<std::string>() + "'"));
    EXPECT_EQ(s["add_track"], text("Added track '" + ids["track"].get<std::string>() + "'"));
    EXPECT_EQ(s["add_segment"], text("Added segment '" + ids["segment"].get<std::string>() + "'"));
    const std::string segment = ids["segment"];
    EXPECT_EQ(s["set_segment_static_parameter"], text("Set static parameter 'farbe' on segment '" + segment + "'"));
    EXPECT_EQ(s["add_keyframe"], text("Added keyframe at 0ms to 'farbe'"));
    EXPECT_EQ(s["set_segment_transition"], text("Set transition on segment '" + segment + "'"));
    EXPECT_TRUE(s["add_marker"]["text"].get<std::string>().starts_with("Added marker '"));
    EXPECT_EQ(s["update_sequence_meta"], text("Sequence metadata updated"));
    const json sequence = json::parse(s["get_sequence"]["text"].get<std::string>());
    EXPECT_EQ(sequence["id"], ids["sequence"]);
    EXPECT_EQ(sequence["bpm"], 120.0);
    EXPECT_EQ(sequence["loop_active"], true);
    ASSERT_EQ(sequence["tracks"].size(), 2u);
    EXPECT_EQ(sequence["tracks"][1]["id"], ids["track"]);
    ASSERT_EQ(sequence["segments"].size(), 1u);
    const json& seg = sequence["segments"][0];
    EXPECT_EQ(seg["id"], segment);
    EXPECT_EQ(seg["label"], "Blue");
    // A segment refers to its track by position: index 1 is the added track checked above, not an
    // id.
    EXPECT_EQ(seg["track"], 1);
    EXPECT_EQ(seg["transition"]["fade_in_ms"], 200);
    EXPECT_EQ(seg["transition"]["fade_in_easing"], "EaseOut");
    // Colour channels are fractions here; a blue of 1.0 goes out as 255, which look_of() needs to
    // report Blue.
    EXPECT_EQ(seg["parameter"]["farbe"]["Color"]["b"], 1.0);
    EXPECT_EQ(seg["automations"][0]["keyframes"][0]["easing"], "EaseIn");
    ASSERT_EQ(sequence["markers"].size(), 1u);
    EXPECT_EQ(sequence["markers"][0]["label"], "Drop");
    EXPECT_EQ(sequence["markers"][0]["kind"], "Section");
    EXPECT_EQ(s["play_sequence"], text("Sequence playing"));
    const json first = json::parse(s["get_playback_state_1"]["text"].get<std::string>());
    const json second = json::parse(s["get_playback_state_2"]["text"].get<std::string>());
    EXPECT_EQ(first["state"], "Running");
    EXPECT_EQ(first["has_sequence"], true);
    EXPECT_EQ(first["duration_ms"], 60000);
    EXPECT_EQ(first["active_segment_ids"], json::array({segment}));
    // Two readings with a strictly larger second position show that playback moves on and not
    // merely that its state says Running.
    EXPECT_GT(second["position_ms"].get<std::uint64_t>(), first["position_ms"].get<std::uint64_t>());
    EXPECT_EQ(s["set_sequence_position"], text("Sequence position set to 1500ms"));
    EXPECT_EQ(s["pause_sequence"], text("Sequence paused"));
    EXPECT_EQ(s["set_sequence_loop"], text("Loop disabled"));

    // Errors, with their JSON-RPC codes.
    EXPECT_EQ(s["err_start_effect_missing"],
              error(-32602, "failed to deserialize parameters: missing field `effect_id`"));
    // An unknown effect is an internal error, -32603, whereas an unknown track or device below is
    // reported as invalid parameters, -32602.
    EXPECT_EQ(s["err_start_effect_unknown"], error(-32603, "Unbekannter Built-in-Effekt: 'gibtsnicht'"));
    EXPECT_EQ(s["err_set_parameter_json"], error(-32602, "Parameterwert muss ein JSON-Objekt sein"));
    EXPECT_EQ(s["err_run_lua_script"]["code"], -32603);
    // Only the prefix is fixed, since the compiler's own message follows it.
    EXPECT_EQ(s["err_run_lua_script"]["message"].get<std::string>().rfind("Lua-Kompilierungsfehler: ", 0), 0u);
    EXPECT_EQ(s["err_set_sequence_position"],
              error(-32602, "failed to deserialize parameters: invalid digit found in string"));
    EXPECT_EQ(s["err_remove_track"], error(-32602, "Track 'nope' nicht gefunden"));
    EXPECT_EQ(s["err_update_segment"], error(-32602, "Unknown blend mode: 'normal'"));
    EXPECT_EQ(s["err_add_keyframe"], error(-32602, "Unknown easing function: 'Bouncy'"));
    EXPECT_EQ(s["err_add_marker"], error(-32602, "Unknown marker kind: 'cue'"));
    EXPECT_EQ(s["err_move_segment"], error(-32602, "end_ms darf nicht vor start_ms liegen"));
    EXPECT_EQ(s["err_remove_device"], error(-32602, "Device 'nope' not found"));
    // LED types are matched with their case: 'rgb' is refused although 'RGB' is allowed.
    EXPECT_EQ(s["err_add_fixture"], error(-32602, "Unknown LED type: 'rgb'. Allowed: RGB, RGBW, RGBCCT, CCT"));
    EXPECT_EQ(
        s["err_add_device_port"],
        error(-32602, "failed to deserialize parameters: data did not match any variant of untagged enum StringOrNum"));

    // The endless script fails within its budget; the other session was answered meanwhile.
    EXPECT_EQ(summary["parallelOrder"], json::array({"list_devices", "endless"}));
    // Finding the device's id shows that the other session got a real list and not just some quick
    // reply.
    EXPECT_NE(s["parallel_list_devices"]["text"].get<std::string>().find(device["id"].get<std::string>()),
              std::string::npos);
    EXPECT_EQ(s["endless_script"]["code"], -32603);
    EXPECT_NE(s["endless_script"]["message"].get<std::string>().find("time budget of 1000 ms exceeded"),
              std::string::npos)
        << s["endless_script"];

    // What the receiver saw: the rainbow, then the script's green, then the sequence's blue.
    const auto looks = watcher.looks();
    std::string seen;
    // The letters follow the order of the enum, Dark 0 to Other 3, so a new or moved look needs
    // its letter at the same place.
    for (Look l : looks) seen += "DGBO"[static_cast<int>(l)];
    EXPECT_TRUE(in_order(looks, {Look::Other, Look::Green, Look::Blue})) << seen;
    // Equality also rules out frames for a universe that the rig does not have.
    EXPECT_EQ(watcher.universes(), (std::set<int>{0, 1}));
    // The program is still answering its own front end.
    EXPECT_TRUE(process_->call("get_master_brightness", json::object()).contains("ok"));
}

}  // namespace
