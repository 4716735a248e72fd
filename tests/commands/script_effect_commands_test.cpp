// The Lua script and effect-file commands: the scripted definition, the slot
// they start, the order of their failure texts, the budget on a script's
// top-level code, and `.hfx` files from outside.

#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "command_harness.hpp"
#include "effects/effect_definition_json.hpp"
#include "effects/lua/lua_memory_budget.hpp"
#include "operations/slot_counter.hpp"
#include "project/store_test_support.hpp"

using glowmere::testing::CommandHarness;
namespace effects = glowmere::effects;
namespace engine = glowmere::engine;
namespace operations = glowmere::operations;
namespace fs = std::filesystem;

namespace {

// Runs Lua scripts and .hfx effect files through their commands and checks the answers, the
// messages that reach the render queue and the files on disk. A start command that succeeds puts
// one StartEffect message in the queue, and the tests take it out to look at the effect inside. A
// start that fails must leave the queue empty and use up no slot number. Scripts whose top-level
// code never ends are run on a second thread, to show that the application still answers
// meanwhile.
constexpr const char* kRedScript = "function render() for i = 0, led_count - 1 do set_led_rgb(i, 1, 0, 0) end end";
// The loop stands at the top level of the script, so it already runs when the script is loaded,
// before any render function could be called.
constexpr const char* kEndless = "while true do end";
// Searched for inside the error text instead of compared with all of it, since the commands put
// their own words in front.
constexpr const char* kBudgetText = "time budget of 1000 ms exceeded";

// more is the text of a JSON object with further arguments. It is parsed only if it is not empty,
// because an empty text is not valid JSON. The source is set last and so wins over a sourceCode in
// more; dump() then escapes quotes and line breaks in the script.
std::string args_with_source(const std::string& source, const std::string& more = "") {
    nlohmann::json args = more.empty() ? nlohmann::json::object() : nlohmann::json::parse(more);
    args["sourceCode"] = source;
    return args.dump();
}

// Waits (at most 10 s) until the Lua states together hold more than
// `before` bytes: a script's state exists, so the script has begun.
bool wait_until_a_lua_state_draws_beyond(std::size_t before) {
    // The steady clock does not jump when the system time is set, so the limit of 10 s holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // before has to be read before the script is started. Read later, it could already include the
    // script's memory, and the wait might then run to its limit.
    while (effects::lua::process_lua_memory_budget().used() <= before) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Gives 12 for the id lua-12 with the prefix lua-. A wrong prefix is recorded as a failure but
// does not stop the function, and stoull throws if no digits follow.
std::uint64_t number_after(const std::string& id, const std::string& prefix) {
    EXPECT_EQ(id.rfind(prefix, 0), 0u) << id;
    return std::stoull(id.substr(prefix.size()));
}

// Keeps the test files in the temporary directory. h_ is declared last and so destroyed first,
// before the directory's owner. It is built with the default options, so a started effect has a
// queue to go to.
class HfxFiles : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return home_.root() / name; }
    std::string path_args(const fs::path& path) const { return nlohmann::json{{"path", path.string()}}.dump(); }

    glowmere::test::TempDataHome home_;
    CommandHarness h_;
};

}  // namespace

TEST(StartLuaEffect, StartsAScriptedSlotWithoutAnEvent) {
    CommandHarness h;
    // The counter has no way here to be read without taking a number, so the test takes one
    // itself. If it gets 7, the next slot must be lua-8; comparing with a fixed number would
    // depend on which tests ran before.
    const auto before = operations::take_slot_number();
    auto reply = h.call("start_lua_effect", args_with_source(kRedScript));
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(number_after(reply.text(), "lua-"), before + 1);
    EXPECT_TRUE(h.events().empty());

    auto messages = h.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    // get throws if the message is of another kind. start refers into messages, so that list has
    // to stay alive while start is used.
    auto& start = std::get<engine::StartEffect>(messages[0]);
    EXPECT_EQ(start.slot_id, reply.text());
    EXPECT_EQ(start.effect_id, "lua");
    // No targets given means an empty optional, which is kept apart from a list with no fixtures
    // in it.
    EXPECT_FALSE(start.target_fixture_ids);
    EXPECT_TRUE(start.parameter.empty());
    const auto& d = start.instance->definition();
    // These texts are the defaults that the command fills in when the call gives only the source.
    EXPECT_EQ(d.metadata.name, "Custom Lua Script");
    EXPECT_EQ(d.metadata.description, "Custom Lua Script Effect");
    EXPECT_EQ(d.metadata.author.name, "User");
    EXPECT_EQ(d.metadata.tags, std::vector<std::string>{"lua"});
    EXPECT_EQ(d.hfx_version, "1.0.0");
    // 36 characters is the length of a UUID written with its hyphens: 32 hex digits and 4 hyphens.
    EXPECT_EQ(d.id.size(), 36u);
    EXPECT_TRUE(d.parameter.empty());
    // The script is stored character for character as it was sent.
    EXPECT_EQ(d.computation, effects::ComputationModel(effects::LuaComputation{kRedScript}));
}

TEST(StartLuaEffect, NameParametersTargetsAndInitialValues) {
    CommandHarness h;
    // The parameter list and the initial values are both sent as strings that hold JSON, so they
    // are parsed a second time inside the command.
    const std::string parameters =
        R"([{"id":"speed","name":"Speed","param_type":{"type":"Float","config":{"default":1.0,"min":0.0,"max":2.0,"step":0.1}},"automatable":true}])";
    auto reply = h.call(
        "start_lua_effect",
        args_with_source(kRedScript,
                         nlohmann::json{{"name", ""},
                                        {"parameterJson", parameters},
                                        {"targetFixtureIds", {"a"}},
                                        {"initialParameterJson", R"({"speed":{"Float":1.5},"extra":{"Boolean":true}})"}}
                             .dump()));
    ASSERT_TRUE(reply.ok) << reply.json;
    auto messages = h.take_messages();
    auto& start = std::get<engine::StartEffect>(messages.at(0));
    EXPECT_EQ(start.instance->definition().metadata.name, "");  // given empty, kept empty
    ASSERT_EQ(start.instance->definition().parameter.size(), 1u);
    EXPECT_EQ(start.instance->definition().parameter[0].id, "speed");
    // The fixture ids are a real array in the arguments, unlike the two JSON strings beside them.
    EXPECT_EQ(start.target_fixture_ids, std::optional<engine::FixtureIds>(engine::FixtureIds{"a"}));
    // extra is not in the declared parameters and is still passed on, so the initial values are
    // not filtered against that list.
    ASSERT_EQ(start.parameter.size(), 2u);
    // The tag decides the type: Float arrives as a double and Boolean as a bool.
    EXPECT_EQ(std::get<double>(start.parameter.at("speed")), 1.5);
    EXPECT_EQ(std::get<bool>(start.parameter.at("extra")), true);
}

TEST(StartLuaEffect, FailureTextsInTheirOrder) {
    struct Case {
        std::string args;
        std::string text;  // the whole text, or its beginning when it ends in "…"
    };
    // A syntax error, so this script fails before any of its code can run.
    const std::string bad_script = "function render(";
    // Some cases carry two mistakes, and the text that comes back shows which check is made first.
    // In the last one, b holds a bad number and a is not an object; a sorts first, so its text is
    // the answer.
    const Case cases[] = {
        {args_with_source(kRedScript, R"({"parameterJson":"[{"})"), "Ungueltige Parameter-JSON: …"},
        {args_with_source(bad_script), "Lua-Kompilierungsfehler: …"},
        // A script that fails beats bad initial values: the script runs first.
        {args_with_source(bad_script, R"({"initialParameterJson":"[]"})"), "Lua-Kompilierungsfehler: …"},
        {args_with_source(kRedScript, R"({"initialParameterJson":"{"})"), "Ungueltige Anfangs-Parameter-JSON: …"},
        {args_with_source(kRedScript, R"({"initialParameterJson":"[]"})"),
         "Anfangs-Parameter muessen ein JSON-Objekt sein"},
        // Two bad entries: the key that sorts first decides.
        {args_with_source(kRedScript, R"({"initialParameterJson":"{\"b\":{\"Float\":\"x\"},\"a\":5}"})"),
         "Parameterwert muss ein JSON-Objekt sein"},
    };
    CommandHarness h;
    // Taken before the cases run, so that the check after the loop can tell whether a failed start
    // used a number.
    const auto before = operations::take_slot_number();
    for (const auto& c : cases) {
        const auto text = h.call("start_lua_effect", c.args).text();
        // The mark at the end is one character but three bytes in UTF-8, which is why 3 is taken
        // off. What remains, such as "Lua-Kompilierungsfehler: ", must be the beginning of the
        // answer.
        if (c.text.ends_with("…")) EXPECT_EQ(text.rfind(c.text.substr(0, c.text.size() - 3), 0), 0u) << text;
        else EXPECT_EQ(text, c.text);
    }
    // None of them took a number or sent anything.
    EXPECT_EQ(h.queued(), 0u);
    // If one of the failed starts had taken a number, this would be before + 2 or more.
    EXPECT_EQ(operations::take_slot_number(), before + 1);

    // A script without `render` is started all the same.
    EXPECT_TRUE(h.call("start_lua_effect", args_with_source("x = 1")).ok);

    // A full queue and a closed one share the German prefix but end differently, so both are
    // tried, the closed one last.
    h.fill_queue();
    EXPECT_EQ(h.call("start_lua_effect", args_with_source(kRedScript)).text(),
              "Senden des Lua-Effekts fehlgeschlagen: no available capacity");
    h.close_queue();
    EXPECT_EQ(h.call("start_lua_effect", args_with_source(kRedScript)).text(),
              "Senden des Lua-Effekts fehlgeschlagen: channel closed");

    CommandHarness without(CommandHarness::Options{.render_loop = false});
    // The script itself is fine, so the missing render loop is the only thing left to report.
    EXPECT_EQ(without.call("start_lua_effect", args_with_source(kRedScript)).text(),
              "Render-Schleife ist nicht gestartet");
    // The same answer although the initial values are bad, which shows that the render loop is
    // looked for before those values are read.
    EXPECT_EQ(without.call("start_lua_effect", args_with_source(kRedScript, R"({"initialParameterJson":"[]"})")).text(),
              "Render-Schleife ist nicht gestartet");

    CommandHarness poisoned;
    poisoned.poison_state();
    // The parameter list is read before anything else.
    EXPECT_EQ(poisoned.call("start_lua_effect", args_with_source(kRedScript, R"({"parameterJson":"{"})"))
                  .text()
                  .rfind("Ungueltige Parameter-JSON: ", 0),
              0u);
    // With no parameter list to complain about, the command gets as far as the state and reports
    // the lock.
    EXPECT_EQ(poisoned.call("start_lua_effect", args_with_source(kRedScript)).text(),
              "Mutex-Sperre fehlgeschlagen: poisoned lock: another task failed inside");
}

TEST(ValidateLuaScript, PassesOrSaysWhy) {
    // Checking a script needs no render loop, so the harness is built without one.
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    EXPECT_EQ(h.call("validate_lua_script", args_with_source(kRedScript)).json, "null");
    // The prefix differs from the one start_lua_effect uses for the same broken script.
    EXPECT_EQ(h.call("validate_lua_script", args_with_source("function render(")).text().rfind("Lua-Fehler: ", 0), 0u);
    // Stricter than starting: this script loads without an error, and start_lua_effect accepts it,
    // but here a missing render function is a refusal.
    EXPECT_EQ(h.call("validate_lua_script", args_with_source("x = 1")).text(),
              "Lua-Skript muss eine `function render() ... end` definieren.");
}

TEST(EndlessScripts, FailWithTheBudgetErrorWhileOtherCommandsAreAnswered) {
    CommandHarness h;
    // Both commands run the top-level code of the script, so both have to stop it and leave the
    // state free meanwhile.
    for (const char* command : {"start_lua_effect", "validate_lua_script"}) {
        // The script runs on one thread while another asks for the device list:
        // no lock of the application's state is held meanwhile.
        const std::size_t lua_memory_before = effects::lua::process_lua_memory_budget().used();
        // The call blocks until the script is stopped, so it needs a thread of its own.
        // launch::async is given because the default may put the work off until get(), and then
        // nothing would run side by side. If a check below ends the test early, the future's
        // destructor waits for the call, so the captured references stay valid.
        auto script = std::async(std::launch::async, [&] { return h.call(command, args_with_source(kEndless)); });
        // Without this wait the device list could be answered before the script has even begun,
        // and the test would prove nothing.
        ASSERT_TRUE(wait_until_a_lua_state_draws_beyond(lua_memory_before)) << command;
        auto devices = h.call("list_devices");
        EXPECT_EQ(devices.json, "[]");
        // The script is still running after the device list has come back, so the two really did
        // overlap. This relies on the list taking far less time than the budget of 1000 ms.
        EXPECT_EQ(script.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << command;
        auto failed = script.get();
        ASSERT_FALSE(failed.ok) << command;
        EXPECT_NE(failed.text().find(kBudgetText), std::string::npos) << failed.text();
    }
    // Neither of the stopped scripts may have put an effect in the queue.
    EXPECT_EQ(h.queued(), 0u);

    // create_hfx_from_script never runs the script, so it cannot loop.
    auto made = h.call("create_hfx_from_script",
                       nlohmann::json{{"name", "n"}, {"description", "d"}, {"sourceCode", kEndless}}.dump());
    // The same endless source that failed twice above is accepted here, as it is only copied into
    // the definition.
    EXPECT_TRUE(made.ok);
}

// The source is a syntax error on purpose: if the command compiled or ran it, the call would fail.
TEST(CreateHfxFromScript, GivesTheIndentedDefinitionWithoutRunningTheScript) {
    CommandHarness h(CommandHarness::Options{.render_loop = false});
    auto reply =
        h.call("create_hfx_from_script",
               nlohmann::json{{"name", "Glut"}, {"description", "warm"}, {"sourceCode", "function render("}}.dump());
    ASSERT_TRUE(reply.ok) << reply.json;
    const std::string text = reply.text();
    // The comparison stops where the value of the id begins. It fixes the indentation of two
    // blanks and the order of the first two members.
    EXPECT_EQ(text.rfind("{\n  \"hfx_version\": \"1.0.0\",\n  \"id\": \"", 0), 0u) << text;
    EXPECT_FALSE(text.ends_with("\n"));
    // Read back with the parser for effect definitions, so the text is shown to be a complete
    // definition and not just to begin like one.
    auto definition = effects::parse_effect_definition(text);
    ASSERT_TRUE(definition.ok()) << definition.error();
    EXPECT_EQ(definition->metadata.name, "Glut");
    EXPECT_EQ(definition->metadata.description, "warm");
    // The tag is skript here, while an effect from start_lua_effect is tagged lua.
    EXPECT_EQ(definition->metadata.tags, std::vector<std::string>{"skript"});
    EXPECT_EQ(definition->computation, effects::ComputationModel(effects::LuaComputation{"function render("}));
    // The parameter list is still parsed, even though the script is not looked at.
    EXPECT_EQ(
        h.call("create_hfx_from_script", R"({"name":"n","description":"d","sourceCode":"s","parameterJson":"nope"})")
            .text()
            .rfind("Ungueltige Parameter-JSON: ", 0),
        0u);
}

TEST_F(HfxFiles, CreateExportImportStartRoundTripsByteForByte) {
    auto made =
        h_.call("create_hfx_from_script",
                nlohmann::json{{"name", "Rot"}, {"description", "alles rot"}, {"sourceCode", kRedScript}}.dump());
    ASSERT_TRUE(made.ok);
    const fs::path path = file("rot.hfx");
    // The definition is passed as a string, exactly as create_hfx_from_script gave it.
    ASSERT_EQ(
        h_.call("export_hfx", nlohmann::json{{"definitionJson", made.text()}, {"path", path.string()}}.dump()).json,
        "null");
    // The writer's form of the definition is what was created.
    EXPECT_EQ(glowmere::test::read_file(path), made.text());
    auto imported = h_.call("import_hfx", path_args(path));
    ASSERT_TRUE(imported.ok) << imported.json;
    // Equal to the created text again, so creating, writing and reading leave every byte as it
    // was.
    EXPECT_EQ(imported.text(), made.text());

    const auto before = operations::take_slot_number();
    auto started = h_.call("start_hfx_effect", path_args(path));
    ASSERT_TRUE(started.ok) << started.json;
    // The answer is the name of the effect and not its slot, so the slot id has to be taken from
    // the message below.
    EXPECT_EQ(started.text(), "Rot");
    auto messages = h_.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    auto& start = std::get<engine::StartEffect>(messages[0]);
    // Slots from files have a prefix of their own but take their numbers from the same counter as
    // the Lua slots.
    EXPECT_EQ(number_after(start.slot_id, "hfx-"), before + 1);
    EXPECT_EQ(start.effect_id, "hfx");
    EXPECT_FALSE(start.target_fixture_ids);
    EXPECT_TRUE(start.parameter.empty());
    EXPECT_TRUE(h_.events().empty());
}

TEST_F(HfxFiles, ExportRewritesInTheWritersFormAndReplacesOldFiles) {
    const fs::path path = file("builtin.hfx");
    // The old content is long and of one letter, so any of it left behind the new text would make
    // the comparison of the whole file fail.
    glowmere::test::write_file(path, std::string(5000, 'x'));
    // Compact input with the optional keys left out.
    const std::string compact =
        R"({"hfx_version":"1.0","id":"regenbogen","metadata":{"name":"Rainbow","author":{"name":"Glowmere"},"description":"Animated rainbow gradient","version":"1.0.0","tags":[],"created_at":"2024-01-01T00:00:00+00:00","updated_at":"2024-01-01T00:00:00+00:00"},"parameter":[],"computation":{"model":"BuiltIn","effect_id":"regenbogen"},"capabilities":{"category":"Animated","animated":true,"audio_reactive":false,"composite":false,"dimensions":[]}})";
    ASSERT_EQ(h_.call("export_hfx", nlohmann::json{{"definitionJson", compact}, {"path", path.string()}}.dump()).json,
              "null");
    // The expected bytes are in a fixture file, so a change in the writer's layout or in its
    // handling of left-out keys shows up here.
    EXPECT_EQ(glowmere::test::read_file(path),
              glowmere::test::read_file(std::string(GLOWMERE_FIXTURES_DIR) + "/effects/builtin_minimal.hfx"));

    EXPECT_EQ(h_.call("export_hfx", nlohmann::json{{"definitionJson", "{}"}, {"path", path.string()}}.dump())
                  .text()
                  .rfind("Ungueltige Effekt-Definition: missing field `hfx_version`", 0),
              0u);
    // The directory is not created on the way: a path into a missing one is answered with the
    // system's text.
    EXPECT_EQ(h_.call("export_hfx",
                      nlohmann::json{{"definitionJson", compact}, {"path", (file("no-dir") / "x.hfx").string()}}.dump())
                  .text(),
              "Datei konnte nicht geschrieben werden: No such file or directory");
}

TEST_F(HfxFiles, ImportKeepsTheFilesOwnTextAndStartPlaysABuiltIn) {
    // On one line and with blanks at the end, so the text is valid but differs from what the
    // writer would produce. If the import wrote it anew instead of handing it back, the comparison
    // would fail.
    const std::string own =
        R"({"hfx_version":"1.0","id":"x","metadata":{"name":"Eigenes Format","author":{"name":"A"},"description":"","version":"1","tags":[],"created_at":"","updated_at":""},"parameter":[],"computation":{"model":"BuiltIn","effect_id":"regenbogen"},"capabilities":{"category":"Static","animated":false,"audio_reactive":false,"composite":false,"dimensions":[]}}   )";
    const fs::path path = file("own.hfx");
    glowmere::test::write_file(path, own);
    EXPECT_EQ(h_.call("import_hfx", path_args(path)).text(), own);

    auto started = h_.call("start_hfx_effect", path_args(path));
    ASSERT_EQ(started.text(), "Eigenes Format");
    auto messages = h_.take_messages();
    auto& start = std::get<engine::StartEffect>(messages.at(0));
    // The parameter list in the file is empty, so what is found here cannot have come from the
    // file.
    EXPECT_FALSE(start.instance->definition().parameter.empty());  // the built-in's own parameters

    std::string unknown = own;
    // find gives the first match, which is the effect_id of the computation because the id of this
    // file is x. Both names have 10 characters to replace or put in.
    unknown.replace(unknown.find("regenbogen"), 10, "gibtsnicht");
    glowmere::test::write_file(path, unknown);
    EXPECT_EQ(h_.call("start_hfx_effect", path_args(path)).text(), "Unbekannter Built-in-Effekt: 'gibtsnicht'");

    // Starting needs a render loop, but reading a file does not, so the import on the same harness
    // still succeeds.
    CommandHarness without(CommandHarness::Options{.render_loop = false});
    glowmere::test::write_file(path, own);
    EXPECT_EQ(without.call("start_hfx_effect", path_args(path)).text(), "Render-Schleife ist nicht gestartet");
    EXPECT_EQ(without.call("import_hfx", path_args(path)).text(), own);
}

TEST_F(HfxFiles, AnyBytesFromOutsideGetOneOfTheTexts) {
    const std::string valid =
        glowmere::test::read_file(std::string(GLOWMERE_FIXTURES_DIR) + "/effects/builtin_minimal.hfx");
    // Each sample breaks a different rule, from the encoding through the JSON syntax to the shape
    // of the definition. The sample of zero bytes gives its length, because a string built from
    // the pointer alone would end at the first zero and be empty.
    const std::string samples[] = {
        "",
        std::string("\0\0\0", 3),
        "\xff\xfe{}",
        "\xef\xbb\xbf" + valid,             // a byte order mark
        valid.substr(0, valid.size() / 2),  // cut short
        valid + "x",                        // trailing characters
        std::string(200, '['),              // deep nesting
        "{\"hfx_version\":\"\xc3\x28\"}",   // invalid UTF-8 inside a string
        "null",
        "[]",
    };
    const fs::path path = file("outside.hfx");
    for (const auto& bytes : samples) {
        glowmere::test::write_file(path, bytes);
        // Both commands get the same bytes, so neither may be more lenient than the other with a
        // broken file.
        for (const char* command : {"import_hfx", "start_hfx_effect"}) {
            auto reply = h_.call(command, path_args(path));
            ASSERT_FALSE(reply.ok) << command;
            const auto text = reply.text();
            // Either text is accepted for each sample: one says the content is not a valid
            // definition, the other that the bytes are not UTF-8.
            const bool known = text.rfind("Ungueltige .hfx-Datei: ", 0) == 0 ||
                               text == "Datei konnte nicht gelesen werden: stream did not contain valid UTF-8";
            EXPECT_TRUE(known) << command << ": " << text;
        }
    }
    EXPECT_EQ(h_.call("import_hfx", path_args(file("missing.hfx"))).text(),
              "Datei konnte nicht gelesen werden: No such file or directory");
    // The path is a directory here. Only the prefix is compared, so the reason given by the system
    // is left open.
    EXPECT_EQ(
        h_.call("start_hfx_effect", path_args(home_.root())).text().rfind("Datei konnte nicht gelesen werden: ", 0),
        0u);
    glowmere::test::write_file(path, "{\"hfx_version\":\"1.0\"}");
    // The closing brace is the 21st character, and only there is it certain that id is missing.
    EXPECT_EQ(h_.call("import_hfx", path_args(path)).text(),
              "Ungueltige .hfx-Datei: missing field `id` at line 1 column 21");
    // After all these refusals the queue is still empty, so no broken file led to a start.
    EXPECT_EQ(h_.queued(), 0u);
}

TEST_F(HfxFiles, AnEndlessScriptInAFileFailsWithinTheBudget) {
    const fs::path path = file("endless.hfx");
    auto made = h_.call("create_hfx_from_script",
                        nlohmann::json{{"name", "n"}, {"description", "d"}, {"sourceCode", kEndless}}.dump());
    ASSERT_TRUE(made.ok);
    // Creating does not run the script, so the endless source gets into a valid file. It first
    // runs when the file is started.
    glowmere::test::write_file(path, made.text());
    auto reply = h_.call("start_hfx_effect", path_args(path));
    ASSERT_FALSE(reply.ok);
    // The prefix is the one start_lua_effect gives for a failing script, and the budget text
    // follows it, so scripts from files are held to the same time limit.
    EXPECT_EQ(reply.text().rfind("Lua-Kompilierungsfehler: ", 0), 0u) << reply.text();
    EXPECT_NE(reply.text().find(kBudgetText), std::string::npos) << reply.text();
}
