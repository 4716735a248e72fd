// The whole command table: every name the front end may call, with the mode
// it runs in. Each call carries well-formed arguments, so whatever comes back
// (a result or an error text) comes from the command's body, never from the
// dispatcher's own rejections.

#include <stdlib.h>

#include <set>

#include "command_harness.hpp"
#include "project/store_test_support.hpp"

using glowmere::testing::CommandHarness;

namespace {

// Calls every command in a fixed table once and checks that it exists, that it answers, and on
// which thread it does so. A Sync command must answer on the calling thread before the dispatcher
// returns, and an Async one must answer on another thread. The names are compared in both
// directions, so a command missing from the harness and a command missing from the table both
// fail. A new command therefore needs a row here, and the two counts in the size test have to
// change with it.
enum class Mode { Sync, Async };

// args is the text of a JSON object with at least the members the command requires. name and args
// point to string literals, which live as long as the program, so a row owns nothing.
struct Row {
    const char* name;
    Mode mode;
    const char* args;
    // This excuses only a command that is absent. Once the harness knows the name, the row is
    // checked like the others, even if the mark is still set.
    bool pending = false;  // answered once its own subsystem is built (audio, discovery, export)
};

constexpr Mode S = Mode::Sync;
constexpr Mode A = Mode::Async;

// In the order of the command table.
const Row kTable[] = {
    {"greet", S, R"({"name":"Ada"})"},
    {"add_device", S, R"({"name":"n","ip":"127.0.0.1","port":6454})"},
    {"remove_device", S, R"({"id":"x"})"},
    {"list_devices", S, "{}"},
    {"update_device", S, R"({"id":"x","name":"n","ip":"127.0.0.1","port":1})"},
    {"add_udp_protocol_device", S, R"({"name":"n","ip":"127.0.0.1","port":1,"protocol":"Tpm2"})"},
    {"update_udp_protocol_device", S, R"({"id":"x","name":"n","ip":"127.0.0.1","port":1,"protocol":"Tpm2"})"},
    {"set_sacn_priority", S, R"({"deviceId":"x","priority":100})"},
    {"set_network_interface", S, R"({"ip":"127.0.0.1"})"},
    {"list_network_interfaces", S, "{}"},
    {"apply_device_config", S, "{}"},
    {"start_effect", S, R"({"effectId":"regenbogen"})"},
    {"stop_effect", S, "{}"},
    {"update_target_fixtures", S, R"({"slotId":"s"})"},
    {"set_parameter", S, R"({"slotId":"s","id":"p","valueJson":"{\"Float\":1}"})"},
    {"list_effects", S, "{}"},
    {"get_effect_parameters", S, R"({"effectId":"regenbogen"})"},
    {"start_lua_effect", S, R"({"sourceCode":"function render() end"})"},
    {"validate_lua_script", S, R"({"sourceCode":"function render() end"})"},
    {"export_hfx", S, R"({"definitionJson":"{}","path":"/nonexistent/x.hfx"})"},
    {"import_hfx", S, R"({"path":"/nonexistent/x.hfx"})"},
    {"start_hfx_effect", S, R"({"path":"/nonexistent/x.hfx"})"},
    {"create_hfx_from_script", S, R"({"name":"n","description":"d","sourceCode":"function render() end"})"},
    {"set_sequence", S, R"({"sequenceJson":"{}"})"},
    {"play_sequence", S, "{}"},
    {"pause_sequence", S, "{}"},
    {"stop_sequence", S, "{}"},
    {"set_sequence_position", S, R"({"positionMs":0})"},
    {"set_preview_override", S, "{}"},
    {"set_segment_parameter", S, R"({"segmentId":"s","parameterId":"p","valueJson":"{\"Float\":1}"})"},
    {"set_sequence_loop", S, R"({"loopActive":true})"},
    {"set_sequence_crossfade", S, R"({"crossfadeMs":0})"},
    {"get_active_effects", A, "{}"},
    {"set_master_brightness", A, R"({"value":0.5})"},
    {"get_master_brightness", A, "{}"},
    {"set_dmx_monitor", A, "{}"},
    {"subscribe_led_preview", A, R"({"channel":1})"},
    {"unsubscribe_led_preview", A, "{}"},
    {"set_preview_interval", A, "{}"},
    {"set_target_fps", A, R"({"fps":60})"},
    {"add_fixture", S,
     R"({"deviceId":"x","universe":0,"name":"f","ledType":"RGB","startAddress":1,"ledCount":1,"pixelOffset":0})"},
    {"remove_fixture", S, R"({"deviceId":"x","fixtureId":"f"})"},
    {"update_fixture", S,
     R"({"deviceId":"x","fixtureId":"f","universe":0,"name":"f","ledType":"RGB","startAddress":1,"ledCount":1,"pixelOffset":0})"},
    {"set_fixture_channel_align", S, R"({"deviceId":"x","fixtureId":"f","channelAlign":true})"},
    {"set_fixture_reverse", S, R"({"deviceId":"x","fixtureId":"f","reverse":true})"},
    {"set_canvas_config", S, "{}"},
    {"set_canvas_fixture_position", S, R"({"fixtureId":"f","x":0,"y":0})"},
    {"remove_canvas_fixture", S, R"({"fixtureId":"f"})"},
    {"clear_canvas", S, "{}"},
    {"get_canvas_config", S, "{}"},
    {"set_led_layout", S, R"({"layoutJson":"{}"})"},
    {"set_export_konfiguration", S, R"({"deviceId":"x"})"},
    {"add_fixture_gruppe", S, R"({"deviceId":"x","name":"g"})"},
    {"remove_fixture_gruppe", S, R"({"deviceId":"x","gruppeId":"g"})"},
    {"rename_fixture_gruppe", S, R"({"deviceId":"x","gruppeId":"g","name":"n"})"},
    {"assign_fixture_to_gruppe", S, R"({"deviceId":"x","gruppeId":"g","fixtureId":"f"})"},
    {"unassign_fixture_from_gruppe", S, R"({"deviceId":"x","fixtureId":"f"})"},
    {"reorder_fixture_in_gruppe", S, R"({"deviceId":"x","gruppeId":"g","fixtureId":"f","newIndex":0})"},
    {"load_script_library", S, "{}"},
    {"save_script_to_library", S, R"({"name":"n","description":"d","sourceCode":"s","parameterJson":"[]"})"},
    {"update_script_in_library", S, R"({"id":"x","name":"n","description":"d","sourceCode":"s","parameterJson":"[]"})"},
    {"delete_script_from_library", S, R"({"id":"x"})"},
    {"load_presets", S, "{}"},
    {"save_preset", S, R"({"name":"n","description":"d","slotsJson":"[]","color":"#fff"})"},
    {"update_preset", S, R"({"id":"x","name":"n","description":"d","slotsJson":"[]","color":"#fff"})"},
    {"delete_preset", S, R"({"id":"x"})"},
    {"clear_presets", S, "{}"},
    {"write_presets", S, R"({"presetsJson":"{}"})"},
    {"mcp_get_status", S, "{}"},
    {"mcp_update_settings", S, R"({"update":{}})"},
    {"set_cues", S, R"({"cuesJson":"[]"})"},
    {"trigger_cue", S, R"({"id":"1"})"},
    {"control_get_settings", S, "{}"},
    {"control_update_settings", S, R"({"settingsJson":"{}"})"},
    {"control_set_rest_token", S, R"({"token":""})"},
    {"take_pending_open_file", S, "{}"},
    {"take_pending_deep_link", S, "{}"},
    {"log_frontend_error", S, R"({"level":"info","source":"table","message":"m"})"},
    {"read_log_file", S, "{}"},
    {"clear_log_file", S, "{}"},
    {"reveal_log_file", S, "{}"},
    {"start_audio_capture", A, "{}"},
    {"stop_audio_capture", A, "{}"},
    {"list_audio_devices", S, "{}"},
    {"get_audio_levels", S, "{}"},
    {"set_audio_gain", S, R"({"gain":1})"},
    {"set_audio_agc", S, R"({"enabled":true})"},
    {"get_audio_gain_info", S, "{}"},
    {"read_audio_file", S, R"({"path":"/nonexistent/a.wav"})"},
    {"start_artnet_discovery", A, R"({"bindIp":"127.0.0.1","timeoutMs":10})", true},
    {"start_advatek_discovery", A, R"({"bindIp":"127.0.0.1","timeoutMs":10})", true},
    {"save_project", S, R"({"projectJson":"{}","path":"/nonexistent/p.glowmere"})"},
    {"load_project", S, R"({"path":"/nonexistent/p.glowmere"})"},
    {"set_project_devices", S, R"({"devicesJson":"[]"})"},
    {"project_autosave", S, R"({"projectJson":"{}"})"},
    {"check_project_autosave", S, "{}"},
    {"delete_project_autosave", S, "{}"},
    {"load_recent_projects", S, "{}"},
    {"save_recent_projects", S, R"({"listJson":"[]"})"},
    // The exports run on the task pool (and a thread of their own), so the
    // front end's other commands are answered while a long export renders.
    {"export_scn", A, R"({"sequenceJson":"{}","path":"/nonexistent/x.scn","framerate":30,"deviceId":"x"})"},
    {"export_wled", A, R"({"sequenceJson":"{}","path":"/nonexistent/x.wled","framerate":30,"deviceId":"x"})"},
    {"export_tpm2", A,
     R"({"sequenceJson":"{}","path":"/nonexistent/x.tpm2","framerate":30,"deviceId":"x","variant":"serial"})"},
    {"export_artnet_stream", A, R"({"sequenceJson":"{}","path":"/nonexistent/x.gsan","framerate":30})"},
};

// Keeps the test away from the user's files and from a real file manager.
class IsolatedRun {
public:
    // home_ is built before this body runs, so its root can be used for the new PATH. The old
    // value is copied into a string first, because setenv may make the pointer from getenv
    // invalid.
    IsolatedRun() {
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", (home_.root() / "no-programs").c_str(), 1);
    }
    // The body of a destructor runs before the members are destroyed, so PATH is back in place
    // before home_ goes away.
    ~IsolatedRun() { ::setenv("PATH", old_path_.c_str(), 1); }

private:
    glowmere::test::TempDataHome home_;
    std::string old_path_;
};

}  // namespace

TEST(CommandTable, HasTheDocumentedSize) {
    // The number of rows is fixed here, so a row that is added or lost by accident is noticed.
    EXPECT_EQ(std::size(kTable), 103u);
    std::set<std::string> names;
    std::size_t async = 0;
    for (const auto& row : kTable) {
        names.insert(row.name);
        // The comparison gives true or false, which adds 1 or 0 to the count.
        async += row.mode == A;
    }
    // A set keeps a repeated name once, so this equals the number of rows only if no name appears
    // twice.
    EXPECT_EQ(names.size(), 103u);
    // With 103 rows this leaves 87 that run in Sync mode.
    EXPECT_EQ(async, 16u);
}

TEST(CommandTable, EveryNameIsAnsweredByItsBodyInItsMode) {
    // Declared before the harness and so destroyed after it: the changed PATH and the temporary
    // data directory cover the harness from its start to its end.
    IsolatedRun isolated;
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    std::set<std::string> table_names;
    // One harness serves all rows, so a command finds the state that the rows above it left
    // behind. The checks below hold for a result as well as for a refusal, so they do not depend
    // on that state.
    for (const auto& row : kTable) {
        table_names.insert(row.name);
        // A missing command is noted as a failure unless its row is pending, and the loop goes on,
        // so one run names every gap.
        if (!h.has(row.name)) {
            EXPECT_TRUE(row.pending) << row.name << " is not answered";
            continue;
        }
        auto answer = h.start(row.name, row.args);
        // Asked with a wait of zero and before the long wait below, because after that wait an
        // answer given at once could not be told from a late one.
        const bool answered_at_once = answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        // This one ends the test at once, since get() on an answer that never comes would block
        // for good.
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << row.name;
        const auto reply = answer.get();
        // The dispatcher's own rejections (and a body that threw) all begin so.
        EXPECT_NE(reply.json.rfind("\"command `", 0), 0u) << row.name << ": " << reply.json;
        EXPECT_EQ(reply.json.find("unknown command"), std::string::npos) << row.name;
        if (row.mode == S) {
            // For an Async command this flag is not checked: the pool may well finish a short
            // command before the flag is read, so only the thread can tell the modes apart.
            EXPECT_TRUE(answered_at_once) << row.name << " should answer before the dispatcher returns";
            // The loop runs on the test's own thread, so its id is the one a Sync command must
            // answer on.
            EXPECT_EQ(reply.answered_on, std::this_thread::get_id()) << row.name;
        } else {
            EXPECT_NE(reply.answered_on, std::this_thread::get_id()) << row.name << " should run on the task pool";
        }
    }
    // Nothing beyond the table.
    for (const auto& name : h.names()) EXPECT_TRUE(table_names.contains(name)) << name << " is not in the table";
}

TEST(CommandTable, NamesDifferingInCaseOrOneByteAreNotAnswered) {
    CommandHarness h;
    // Names must match in full. The samples change the case of a letter, add or drop one at the
    // end, append a blank, or are empty.
    for (const char* name : {"Trigger_cue", "trigger_cues", "set_cue", "get_canvas_Config", "import_hfx ", ""})
        EXPECT_FALSE(h.has(name)) << name;
}
