// MCP tool bodies without the HTTP transport, each call through its route as
// the server makes it (argument reading, body, reply) on a task pool:
//  - validate_lua_script: the check itself, then through the tool, whose
//    script runs on the blocking-work pool (the ratio is the cost of the two
//    thread hops that keep the task pool free);
//  - run_lua_script: the script made into an instance (its own Lua state),
//    the start sent to a render queue the benchmark drains;
//  - set_parameter: the tagged value read and the change sent.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/lua/lua_api.hpp"
#include "engine/render_queue.hpp"
#include "json/reader.hpp"
#include "mcp/tool_catalogue.hpp"
#include "platform/task_pool.hpp"

using namespace glowmere;
namespace asio = boost::asio;

namespace {

const std::string kScript =
    "-- @params: [{\"id\":\"speed\",\"name\":\"Speed\",\"param_type\":{\"type\":\"Float\",\"config\":{\"default\":1.0,"
    "\"min\":0,\"max\":5,\"step\":0.1}},\"automatable\":true}]\n"
    "function render()\n  for i = 0, led_count - 1 do set_led_hsv(i, (i * 3 + time * 60) % 360, 1, 1) end\nend\n";

struct Tools {
    Tools() {
        auto [tx, rx] = engine::make_render_queue();
        receiver.emplace(std::move(rx));
        operations::ServicesInit init;
        init.render = operations::RenderLink(std::move(tx));
        effects::register_builtin_effects(init.effect_registry);
        env = mcp::ToolEnv{operations::make_services(std::move(init))};
    }
    bool call(const std::string& tool, const json::Value& arguments) {
        const mcp::ToolRoute* route = mcp::find_tool(tool);
        auto outcome = asio::co_spawn(
                           pool.executor(),
                           [](const mcp::ToolRoute* r, mcp::ToolEnv e,
                              const json::Value* a) -> asio::awaitable<std::optional<mcp::ToolOutcome>> {
                               auto calling = r->call(std::move(e), a);
                               co_return co_await std::move(calling);
                           }(route, env, &arguments),
                           asio::use_future)
                           .get();
        while (engine::try_recv_render_command(*receiver).message) {
        }
        return outcome && outcome->ok();
    }
    platform::TaskPool pool{2};
    std::optional<engine::RenderReceiver> receiver;
    mcp::ToolEnv env;
};

json::Value arguments(const std::string& text) { return std::move(json::parse(text)).value(); }

std::string script_arguments() {
    std::string escaped;
    for (char ch : kScript) {
        if (ch == '"') escaped += "\\\"";
        else if (ch == '\n') escaped += "\\n";
        else escaped += ch;
    }
    return "{\"source_code\": \"" + escaped + "\"}";
}

void BM_ValidateLuaDirect(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(effects::lua::validate_lua_source(kScript).ok());
}
BENCHMARK(BM_ValidateLuaDirect);

void BM_ValidateLuaTool(benchmark::State& state) {
    Tools tools;
    const auto args = arguments(script_arguments());
    for (auto _ : state)
        if (!tools.call("validate_lua_script", args)) state.SkipWithError("validate_lua_script failed");
}
BENCHMARK(BM_ValidateLuaTool);

void BM_RunLuaScriptTool(benchmark::State& state) {
    Tools tools;
    const auto args = arguments(script_arguments());
    for (auto _ : state)
        if (!tools.call("run_lua_script", args)) state.SkipWithError("run_lua_script failed");
}
BENCHMARK(BM_RunLuaScriptTool);

void BM_SetParameterTool(benchmark::State& state) {
    Tools tools;
    const auto args = arguments(R"({"slot_id": "mcp-1", "parameter_id": "speed", "value_json": "{\"Float\": 2.5}"})");
    for (auto _ : state)
        if (!tools.call("set_parameter", args)) state.SkipWithError("set_parameter failed");
}
BENCHMARK(BM_SetParameterTool);

}  // namespace
