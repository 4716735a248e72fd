// The Lua script tools: hand out the script guide, check a script, and run
// one in a live slot ("mcp-lua-<n>") with the start values of its
// "@params:" header. A script's top-level code runs under the Lua time
// budget and memory cap, outside every lock and off the task pool, so an
// endless script fails within the budget and other calls keep being answered.

#include <string>

#include "effects/lua/lua_api.hpp"
#include "effects/script_parameter_header.hpp"
#include "mcp/script_guide.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tool_effect_definitions.hpp"
#include "mcp/tool_support.hpp"
#include "operations/effect_operations.hpp"

namespace glowmere::mcp::tools {

Reply get_script_guide(ToolEnv) { co_return text_tool_result(std::string(script_guide())); }

Reply validate_lua_script(ToolEnv env, ValidateScriptRequest request) {
    auto checking = env.services->blocking_work->run(
        [source = std::move(request.source_code)] { return effects::lua::validate_lua_source(source); });
    auto valid = co_await std::move(checking);
    // A script that fails the check is a successful answer saying why.
    if (!valid) co_return text_tool_result("Validation error: " + valid.error());
    co_return text_tool_result("Script is valid");
}

Reply run_lua_script(ToolEnv env, StartScriptEffectRequest request) {
    std::string name = request.name ? *request.name : std::string(kDefaultScriptName);
    auto parameters = effects::read_script_parameter_header(request.source_code);
    auto start_values = effects::parameter_start_values(parameters);
    auto definition = mcp_script_effect_definition(name, std::move(request.source_code), std::move(parameters));
    // A copy is made and run; the definition itself goes with the start, which announces its source.
    auto preparing = operations::prepare_effect_async(env.services, definition, start_values);
    auto instance = co_await std::move(preparing);
    if (!instance) co_return util::Err(common_tool_error(instance.error()));
    auto slot_id = operations::start_prepared_effect(
        *env.services, std::move(instance).value(),
        {std::move(definition), "lua", request.target_fixture_ids, std::move(start_values), "mcp-lua-",
         operations::StartAnnouncement::EffectWithSource});
    if (!slot_id) co_return util::Err(common_tool_error(slot_id.error()));
    co_return text_tool_result("Lua script '" + name + "' started in slot '" + *slot_id + "'");
}

}  // namespace glowmere::mcp::tools
