/*
 * Calls the script tools by name and checks their replies, the commands they send to the render
 * loop and the events they raise in the shell. Validation reports a bad script as ordinary reply
 * text, whereas running one reports it as a tool error and then sends nothing. QueueEnv supplies
 * the surroundings and keeps what was sent, with or without a render loop. The last test uses a
 * real two-thread pool and checks the order in which calls finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/render_command.hpp"
#include "mcp/script_guide.hpp"
#include "mcp/tool_call_support.hpp"
#include "platform/task_pool.hpp"

using namespace glowmere;
using glowmere::testing::ok_text;
using glowmere::testing::QueueEnv;

namespace {

// The adjacent literals join into one line, which matters because the header counts only on the
// first line of a script. It defines three parameters: a number, a colour and a point.
const std::string kHeader =
    R"(-- @params: [{"id":"speed","name":"Speed","param_type":{"type":"Float","config":{"default":2.0,"min":0,"max":5,"step":0.1}},"automatable":true},)"
    R"({"id":"tint","name":"Tint","param_type":{"type":"Color","config":{"default":[1,0,0,1]}},"automatable":true},)"
    R"({"id":"at","name":"At","param_type":{"type":"Point2D","config":{"default":[0.5,0.5]}},"automatable":false}])";
const std::string kRender = "function render() for i = 0, led_count - 1 do set_led_rgb(i, 1, 0, 0) end end";

// A JSON string holding `text`.
std::string json_string(std::string_view text) {
    // Escapes the quote, the backslash and the two line-break characters, which covers the sources
    // in these tests. Other control characters would pass through unescaped and make the JSON
    // invalid.
    std::string out = "\"";
    for (char ch : text) {
        // The backslash goes in front and the character itself is appended below; line breaks are
        // replaced whole, hence their `continue`.
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        if (ch == '\r') {
            out += "\\r";
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

// `more` is pasted in before the closing brace, so it must start with a comma, as in `, "name":
// ""`.
std::string source_args(std::string_view source, std::string_view more = "") {
    return "{\"source_code\": " + json_string(source) + std::string(more) + "}";
}

}  // namespace

TEST(ScriptTools, GuideWhateverTheArguments) {
    auto q = QueueEnv::without_render_loop();
    EXPECT_EQ(ok_text(q.call("get_script_guide", R"({"x": [1]})")), std::string(mcp::script_guide()));
}

TEST(ScriptTools, ValidateAnswersEitherWay) {
    auto q = QueueEnv::without_render_loop();  // the check needs no render loop
    EXPECT_EQ(ok_text(q.call("validate_lua_script", source_args(kRender))), "Script is valid");
    // This script compiles and runs but defines no render function, which is an error of its own.
    EXPECT_EQ(ok_text(q.call("validate_lua_script", source_args("local x = 1"))),
              "Validation error: Lua-Skript muss eine `function render() ... end` definieren.");
    // Just the prefix is compared, since the rest is the Lua parser's own wording.
    const std::string broken = ok_text(q.call("validate_lua_script", source_args("function render(")));
    EXPECT_TRUE(broken.starts_with("Validation error: Lua-Fehler: ")) << broken;
    // The top level runs, under the budget.
    const std::string endless = ok_text(q.call("validate_lua_script", source_args("while true do end")));
    EXPECT_TRUE(endless.starts_with("Validation error: Lua-Fehler: ")) << endless;
    EXPECT_NE(endless.find("time budget of 1000 ms exceeded"), std::string::npos) << endless;
}

TEST(ScriptTools, RunStartsTheScriptWithItsHeaderDefaults) {
    QueueEnv q;
    // The header line ends in CRLF here, and the carriage return must not spoil the reading of its
    // JSON.
    const std::string source = kHeader + "\r\n" + kRender;
    const std::string reply =
        ok_text(q.call("run_lua_script", source_args(source, R"(, "target_fixture_ids": ["f1"])")));
    ASSERT_TRUE(reply.starts_with("Lua script 'MCP Lua Script' started in slot 'mcp-lua-")) << reply;
    // Cuts the id out from between its quotes. If the opening quote is at 30 in a reply of 60
    // characters, the id starts at 31 and is 60 - 30 - 2 = 28 long, which leaves out the final
    // quote at 59. This relies on the reply ending with that quote.
    const std::string slot_id = reply.substr(reply.find("'mcp-lua-") + 1, reply.size() - reply.find("'mcp-lua-") - 2);

    auto sent = q.sent();
    ASSERT_EQ(sent.size(), 1u);
    // std::get throws if the command is of another kind, which fails the test.
    const auto& start = std::get<engine::StartEffect>(sent[0]);
    EXPECT_EQ(start.slot_id, slot_id);
    EXPECT_EQ(start.effect_id, "lua");
    EXPECT_EQ(start.target_fixture_ids, (std::vector<std::string>{"f1"}));
    EXPECT_EQ(start.parameter.size(), 2u);  // the point gets no start value
    EXPECT_EQ(start.parameter.at("speed"), effects::ParameterValue(2.0));
    // The header gives four numbers; the last two components, 0 and 0.5, are filled in on
    // conversion.
    EXPECT_EQ(start.parameter.at("tint"), effects::ParameterValue(effects::LinRgba{1, 0, 0, 1, 0, 0.5f}));
    const auto& definition = start.instance->definition();
    // The definition keeps the point parameter even though it has no start value.
    EXPECT_EQ(definition.parameter.size(), 3u);
    EXPECT_EQ(definition.metadata.name, "MCP Lua Script");
    EXPECT_EQ(definition.id.size(), 36u);

    auto events = q.shell->events_named("effekt-gestartet");
    ASSERT_EQ(events.size(), 1u);
    // The whole payload is compared, so key order counts, and the source must come back unchanged
    // with its CRLF.
    EXPECT_EQ(events[0].payload_json, R"({"effect_id":"lua","slot_id":")" + slot_id + R"(","source_code":)" +
                                          json_string(source) + R"(,"target_fixture_ids":["f1"]})");
}

TEST(ScriptTools, RunNamesAndHeadersThatDoNotRead) {
    QueueEnv q;
    // An empty name is a name; a header on the second line or with bad JSON is none.
    const std::string named =
        ok_text(q.call("run_lua_script", source_args("-- effect\n" + kHeader + "\n" + kRender, R"(, "name": "")")));
    EXPECT_TRUE(named.starts_with("Lua script '' started in slot 'mcp-lua-")) << named;
    // The JSON of this header breaks off. The script still starts, just without parameters.
    ok_text(q.call("run_lua_script", source_args("-- @params: [{\"id\":\n" + kRender)));
    // No render function: the slot starts all the same.
    ok_text(q.call("run_lua_script", source_args("local x = 1")));
    auto sent = q.sent();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& message : sent) {
        const auto& start = std::get<engine::StartEffect>(message);
        EXPECT_TRUE(start.parameter.empty());
        EXPECT_TRUE(start.instance->definition().parameter.empty());
        // Targets that were not given stay absent in the command and appear as null in the event.
        EXPECT_FALSE(start.target_fixture_ids.has_value());
    }
    EXPECT_EQ(q.shell->events_named("effekt-gestartet").size(), 3u);
    EXPECT_NE(q.shell->events()[0].payload_json.find(R"("target_fixture_ids":null)"), std::string::npos);
}

TEST(ScriptTools, RunFailures) {
    QueueEnv q;
    auto broken = q.call("run_lua_script", source_args("function render("));
    ASSERT_FALSE(broken.ok());
    // -32603 is the JSON-RPC code for an internal error.
    EXPECT_EQ(broken.error().code, -32603);
    EXPECT_TRUE(broken.error().message.starts_with("Lua-Kompilierungsfehler: ")) << broken.error().message;

    // An endless top level ends within the budget, as a failure.
    auto endless = q.call("run_lua_script", source_args("while true do end"));
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error().code, -32603);
    EXPECT_NE(endless.error().message.find("time budget of 1000 ms exceeded"), std::string::npos)
        << endless.error().message;
    // Checked after both failures: a script that does not load leaves neither a command nor an
    // event behind.
    EXPECT_TRUE(q.sent().empty());
    EXPECT_TRUE(q.shell->events().empty());

    auto none = QueueEnv::without_render_loop();
    // The script is a good one, so the missing render loop is the sole reason for the error.
    auto missing = none.call("run_lua_script", source_args(kRender));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (mcp::ToolError{-32603, "Render loop not started"}));
}

namespace {

// Counts the calls that have begun on the task pool.
struct Started {
    // Guards `count`; `changed` is signalled after each increase.
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void note() {
        {
            // The inner block releases the mutex before the notification, so a woken waiter need
            // not block on it again.
            std::lock_guard guard(mutex);
            ++count;
        }
        changed.notify_all();
    }
    bool wait_for(int n, std::chrono::seconds limit) {
        std::unique_lock guard(mutex);
        // The condition is tested under the lock before waiting and after each wake-up, so calls
        // noted earlier count and spurious wake-ups do no harm. Returns false if the limit passes
        // first.
        return changed.wait_for(guard, limit, [&] { return count >= n; });
    }
};

// Calls a tool on the task pool, noting when it began and when it finished.
boost::asio::awaitable<std::optional<mcp::ToolOutcome>> call_and_note(const mcp::ToolRoute* route, mcp::ToolEnv env,
                                                                      json::Value arguments, std::string label,
                                                                      std::shared_ptr<std::mutex> lock,
                                                                      std::shared_ptr<std::vector<std::string>> order,
                                                                      std::shared_ptr<Started> started = nullptr) {
    // Noted before the tool is called, so the count tells how many calls have begun, whether or
    // not they have finished.
    if (started) started->note();
    // `arguments` is a by-value parameter and lives in the coroutine frame, so the pointer stays
    // valid while the call is suspended.
    auto calling = route->call(std::move(env), &arguments);
    auto outcome = co_await std::move(calling);
    // Locked after the await, not before: the coroutine may resume on another thread, and a
    // std::mutex must be unlocked by the thread that locked it.
    std::lock_guard guard(*lock);
    order->push_back(std::move(label));
    co_return outcome;
}

}  // namespace

TEST(ScriptTools, EndlessScriptsHoldNoTaskPoolThread) {
    // More endless scripts than the task pool has threads: a cheap call
    // started after them still finishes first.
    QueueEnv q;
    platform::TaskPool pool(2);
    auto lock = std::make_shared<std::mutex>();
    auto order = std::make_shared<std::vector<std::string>>();
    auto started = std::make_shared<Started>();
    std::vector<std::future<std::optional<mcp::ToolOutcome>>> endless;
    for (int i = 0; i < 4; ++i)
        endless.push_back(boost::asio::co_spawn(
            pool.executor(),
            call_and_note(mcp::find_tool("run_lua_script"), q.env, *json::parse(source_args("while true do end")),
                          "endless", lock, order, started),
            boost::asio::use_future));
    // All four have begun on the pool's two threads before the cheap call is
    // made: had the scripts kept their threads, the last two could only begin
    // once the first two ran out of budget, and would then hold both threads.
    ASSERT_TRUE(started->wait_for(4, std::chrono::seconds(30)));
    // No `started` is passed, as the count is for the endless scripts alone.
    auto listed = boost::asio::co_spawn(
        pool.executor(),
        call_and_note(mcp::find_tool("list_devices"), q.env, *json::parse("{}"), "list_devices", lock, order),
        boost::asio::use_future);
    EXPECT_EQ(ok_text(*listed.get()), "[]");
    // get() waits for each script to run out of its budget, so the order list is complete when it
    // is read below.
    for (auto& f : endless) {
        auto outcome = *f.get();
        ASSERT_FALSE(outcome.ok());
        EXPECT_NE(outcome.error().message.find("time budget of 1000 ms exceeded"), std::string::npos);
    }
    std::lock_guard guard(*lock);
    ASSERT_EQ(order->size(), 5u);
    // The cheap call was started last, yet its label comes first.
    EXPECT_EQ(order->front(), "list_devices");
}
