// Lua scripts, effect files, settings and cues through `glowmere --stdio`:
// a script's colour and an effect file's colour on a loopback Art-Net
// receiver, endless scripts stopped by the budget while the program keeps
// answering, the settings files, and cues fired through the control action.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "e2e_support.hpp"

using namespace glowmere::test;
using glowmere::testing::UdpReceiver;
using nlohmann::json;

namespace {

// Looked for as a part of the error text, so the commands are free to put their own words around
// it.
constexpr const char* kBudgetText = "time budget of 1000 ms exceeded";

// The script sets the LEDs anew on each render. Channels run from 0 to 1, so solid_script(0, 1, 0)
// ends up as the bytes 0, 255, 0 on the receiver.
std::string solid_script(int r, int g, int b) {
    std::ostringstream s;
    s << "function render() for_each_led(function(i) set_led_rgb(i, " << r << ", " << g << ", " << b << ") end) end";
    return s.str();
}

// Binary mode keeps line ends as they are, which the byte-for-byte compares depend on. A file that
// cannot be opened reads as an empty string.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A rig of one Art-Net controller on the receiver with ten RGB LEDs in universe 0.
void ten_leds_on(BridgeProcess& p, UdpReceiver& receiver) {
    const auto device = new_device(p, "add_device", {{"name", "Node"}, {"ip", "127.0.0.1"}, {"port", receiver.port()}});
    new_fixture(p, device, 0, 10);
    // ASSERT_TRUE needs a void function, and on failure it leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(p.call("apply_device_config")["ok"].is_string());
    // Later checks on events must not see those of the setup.
    p.take_events();
}

// Two calls sent back to back; both answers, in whichever order they come.
std::pair<json, json> call_two(BridgeProcess& p, const json& first, const json& second) {
    // Each request is an array of command and arguments. The second line goes out without waiting
    // for the first answer, and the ids tell the answers apart.
    p.send_line(json{{"id", "first"}, {"cmd", first[0]}, {"args", first[1]}}.dump());
    p.send_line(json{{"id", "second"}, {"cmd", second[0]}, {"args", second[1]}}.dump());
    return {p.wait_for_answer("first"), p.wait_for_answer("second")};
}

}  // namespace

TEST(ScriptsThroughTheBridge, ALuaEffectLightsTheReceiverWithItsColour) {
    UdpReceiver receiver;
    BridgeProcess p;
    ten_leds_on(p, receiver);
    auto started = p.call("start_lua_effect", {{"sourceCode", solid_script(0, 1, 0)}, {"name", "Gruen"}});
    ASSERT_TRUE(started["ok"].is_string()) << started.dump();
    // Slots of scripts have ids that start with lua- where built-in effects have slot-.
    EXPECT_EQ(started["ok"].get<std::string>().rfind("lua-", 0), 0u);
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(10, 0, 255, 0)));
    // The event that announces a built-in effect must not be raised for a script.
    for (const auto& e : p.events()) EXPECT_NE(e["event"], "effekt-gestartet");
}

TEST(ScriptsThroughTheBridge, AnEffectFileRoundTripsByteForByteAndLightsTheReceiver) {
    UdpReceiver receiver;
    BridgeProcess p;
    ten_leds_on(p, receiver);
    auto made = p.call("create_hfx_from_script",
                       {{"name", "Blau"}, {"description", "ganz blau"}, {"sourceCode", solid_script(0, 0, 1)}});
    ASSERT_TRUE(made["ok"].is_string()) << made.dump();
    // Kept as text and not parsed, because the exported file and the import answer are compared
    // with it byte for byte.
    const std::string text = made["ok"];
    const auto path = p.data_home() / "blau.hfx";
    ASSERT_EQ(p.call("export_hfx", {{"definitionJson", text}, {"path", path.string()}})["ok"], nullptr);
    EXPECT_EQ(slurp(path), text);
    auto imported = p.call("import_hfx", {{"path", path.string()}});
    EXPECT_EQ(imported["ok"], text);
    auto started = p.call("start_hfx_effect", {{"path", path.string()}});
    // The answer is the effect's name, not a slot id.
    EXPECT_EQ(started["ok"], "Blau") << started.dump();
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(10, 0, 0, 255)));
    // Starting the effect must leave the file as it was.
    EXPECT_EQ(slurp(path), text);
}

TEST(ScriptsThroughTheBridge, EndlessScriptsFailWithinTheBudgetWhileTheProgramAnswers) {
    BridgeProcess p;
    const auto endless_file = p.data_home() / "endless.hfx";
    // The endless loop sits at the top level of the script, not inside render, so merely loading
    // it uses up the budget. Making and exporting the file must still succeed, as start_hfx_effect
    // needs it below.
    auto made = p.call("create_hfx_from_script",
                       {{"name", "Endlos"}, {"description", ""}, {"sourceCode", "while true do end"}});
    ASSERT_TRUE(made["ok"].is_string()) << made.dump();  // never run here
    ASSERT_EQ(p.call("export_hfx", {{"definitionJson", made["ok"]}, {"path", endless_file.string()}})["ok"], nullptr);

    const json runs[] = {
        {"start_lua_effect", {{"sourceCode", "while true do end"}}},
        {"validate_lua_script", {{"sourceCode", "while true do end"}}},
        {"start_hfx_effect", {{"path", endless_file.string()}}},
    };
    for (const auto& run : runs) {
        // list_devices is sent while the script may still be using up its budget. An empty list is
        // the right answer because no device was added; which of the two answers comes first is
        // not checked.
        auto [script, devices] = call_two(p, run, json::array({"list_devices", json::object()}));
        ASSERT_TRUE(script.contains("error")) << script.dump();
        EXPECT_NE(script["error"].get<std::string>().find(kBudgetText), std::string::npos) << script.dump();
        EXPECT_EQ(devices["ok"], json::array()) << devices.dump();
    }
    // Still answering afterwards, through the task pool too.
    EXPECT_EQ(p.call("get_master_brightness")["ok"], 1.0);
}

TEST(SettingsThroughTheBridge, FilesInTheirLayoutWithPrivateModes) {
    BridgeProcess p;
    auto status = p.call("mcp_update_settings", {{"update", {{"enabled", true}, {"port", 9900}, {"password", "pw"}}}});
    EXPECT_EQ(status["ok"],
              (json{{"enabled", true}, {"port", 9900}, {"password_set", true}, {"url", "http://127.0.0.1:9900/mcp"}}));
    const std::string mcp = slurp(p.app_dir() / "mcp.json");
    EXPECT_EQ(mcp.rfind("{\n  \"enabled\": true,\n  \"port\": 9900,\n  \"password_hash\": \"", 0), 0u) << mcp;
    // The hash is checked by its length only: the layout with empty quotes plus 81 characters, and
    // no newline at the end.
    EXPECT_EQ(mcp.size(),
              std::string("{\n  \"enabled\": true,\n  \"port\": 9900,\n  \"password_hash\": \"\"\n}").size() + 81);

    // The update holds one acceptable change and one bad port, 80 being below 1024. It must be
    // refused as a whole: enabled stays true in the status and the file keeps its bytes.
    EXPECT_EQ(p.call("mcp_update_settings", {{"update", {{"enabled", false}, {"port", 80}}}})["error"],
              "Port must be between 1024 and 65535");
    EXPECT_EQ(p.call("mcp_get_status")["ok"]["enabled"], true);
    EXPECT_EQ(slurp(p.app_dir() / "mcp.json"), mcp);

    ASSERT_EQ(p.call("control_set_rest_token", {{"token", "tok"}})["ok"], nullptr);
    auto settings = json::parse(p.call("control_get_settings")["ok"].get<std::string>());
    const std::string hash = settings["rest"]["password_hash"];
    EXPECT_EQ(hash.size(), 97u);
    settings["rest"]["enabled"] = true;
    // The update goes out without a password_hash. The file compared below still has the old hash,
    // so a missing key has to keep the stored one instead of clearing the password.
    settings["rest"].erase("password_hash");
    ASSERT_EQ(p.call("control_update_settings", {{"settingsJson", settings.dump()}})["ok"], nullptr);
    const std::string control = slurp(p.app_dir() / "control.json");
    // The whole file is compared, with key order and indent. Only enabled was changed through the
    // settings; the ports, the binds and the osc part are values this test did not set.
    EXPECT_EQ(control,
              "{\n  \"rest\": {\n    \"enabled\": true,\n    \"port\": 9848,\n    \"bind\": \"127.0.0.1\",\n"
              "    \"password_hash\": \"" +
                  hash +
                  "\"\n  },\n  \"osc\": {\n    \"enabled\": false,\n"
                  "    \"port\": 9000,\n    \"bind\": \"127.0.0.1\"\n  }\n}");
    for (const char* name : {"mcp.json", "control.json"}) {
        struct stat info {};
        ASSERT_EQ(::stat((p.app_dir() / name).c_str(), &info), 0);
        // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    // The log says the password was set, never what it is.
    EXPECT_NE(p.read_app_log().find("MCP settings updated (enabled=true, port=9900, password=set)"), std::string::npos);
}

TEST(CuesThroughTheBridge, ALookAndAShowFireThroughTheControlAction) {
    UdpReceiver receiver;
    BridgeProcess p;
    ten_leds_on(p, receiver);

    // The look: a scripted red slot; the show: a sequence of one minute.
    auto made =
        p.call("create_hfx_from_script", {{"name", "Rot"}, {"description", ""}, {"sourceCode", solid_script(1, 0, 0)}});
    // create_hfx_from_script answers with text, but the cue embeds the definition as an object, so
    // it is parsed first.
    const json look_slot = {{"effect_definition", json::parse(made["ok"].get<std::string>())},
                            {"parameter", json::object()},
                            {"target_fixture_ids", nullptr}};
    // Without segments the show has nothing to light, which is enough here: only its state and
    // position are watched.
    const json show_sequence = {
        {"id", "show"}, {"label", "Show"}, {"duration_ms", 60000}, {"segments", json::array()}, {"loop_active", false}};
    const json cues = json::array({
        {{"number", "1"}, {"label", "Rot"}, {"action", {{"kind", "look"}, {"slots", {look_slot}}}}},
        {{"number", "2"}, {"label", ""}, {"action", {{"kind", "show"}, {"sequence", show_sequence}}}},
    });
    ASSERT_EQ(p.call("set_cues", {{"cuesJson", cues.dump()}})["ok"], nullptr);

    const std::string slot = p.call("start_effect", {{"effectId", "atmen"}})["ok"];
    // Learns where the slot numbering stands: substr(5) cuts off "slot-", so slot-1 gives 1. The
    // look's slot is then expected as cue-2, since cue slots draw on the same count.
    const auto counter = std::stoull(slot.substr(5));
    p.take_events();
    std::vector<std::string> raw;
    auto fired = call_keeping_raw_events(p, "trigger_cue", {{"id", "Rot"}}, raw);
    EXPECT_EQ(fired["ok"], "Rot") << fired.dump();
    // The whole vector is compared, so firing the look must raise this one event and none for the
    // slots it starts or ends.
    EXPECT_EQ(raw, std::vector<std::string>{
                       R"({"event":"cue-triggered","payload":{"kind":"look","label":"Rot","number":"1"}})"});
    EXPECT_TRUE(artnet_shows(receiver, 0, rgb_universe(10, 255, 0, 0)));
    auto active = p.call("get_active_effects")["ok"];
    // The look has to take the place of the atmen effect started above, not join it.
    ASSERT_EQ(active.size(), 1u) << active.dump();
    EXPECT_EQ(active[0]["slot_id"], "cue-" + std::to_string(counter + 1));

    raw.clear();
    fired = call_keeping_raw_events(p, "trigger_cue", {{"id", "2"}}, raw);
    // Cue 2 has an empty label, so its number is answered instead; cue 1 answered with its label.
    EXPECT_EQ(fired["ok"], "2") << fired.dump();
    // Only the last line is pinned, which leaves room for other events ahead of it when the show
    // starts.
    EXPECT_EQ(raw.back(), R"({"event":"cue-triggered","payload":{"kind":"show","label":"","number":"2"}})");
    auto running = wait_for_event(p, "sequence-state", [](const json& s) {
        return s["sequence_id"] == "show" && s["state"] == "Running" && s["position_ms"] > 0;
    });
    ASSERT_TRUE(running);
    // A single Running state would not prove progress, so the test waits for a later one with a
    // higher position.
    const std::uint64_t first = (*running)["position_ms"];
    EXPECT_TRUE(wait_for_event(p, "sequence-state", [&](const json& s) { return s["position_ms"] > first; }));

    EXPECT_EQ(p.call("trigger_cue", {{"id", "3"}})["error"], "Cue '3' not found");
}
