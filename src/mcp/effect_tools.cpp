// The effect tools: list the built-in effects and their parameters, start
// one in a live slot, tune it and stop it. Thin adapters over the effect
// operations; the slot ids ("mcp-<n>") and texts are the MCP's own; every
// start, stop and parameter change is announced.

#include <string>

#include "effects/effect_catalogue.hpp"
#include "effects/parameter_definition_json.hpp"
#include "mcp/tool_bodies.hpp"
#include "mcp/tool_effect_definitions.hpp"
#include "mcp/tool_support.hpp"
#include "operations/effect_operations.hpp"

namespace glowmere::mcp::tools {

Reply list_effects(ToolEnv) {
    co_return text_tool_result(effects::builtin_effect_catalogue_json(json::Layout::Indented));
}

Reply get_effect_parameters(ToolEnv env, GetEffectParametersRequest request) {
    auto parameters = operations::builtin_effect_parameters(*env.services, request.effect_id);
    if (!parameters) co_return util::Err(common_tool_error(parameters.error()));
    std::string text;
    effects::serialize_parameter_definition_pretty(*parameters, text);
    co_return text_tool_result(std::move(text));
}

Reply start_effect(ToolEnv env, StartEffectRequest request) {
    auto slot_id = operations::start_effect(*env.services, {mcp_builtin_effect_definition(request.effect_id),
                                                            request.effect_id,
                                                            request.target_fixture_ids,
                                                            {},
                                                            "mcp-",
                                                            operations::StartAnnouncement::Effect});
    if (!slot_id) co_return util::Err(common_tool_error(slot_id.error()));
    co_return text_tool_result("Effect '" + request.effect_id + "' started in slot '" + *slot_id + "'");
}

Reply set_parameter(ToolEnv env, SetParameterRequest request) {
    // The value is checked before anything else, render loop or not.
    auto tagged = read_tagged_value(request.value_json);
    if (!tagged) co_return util::Err(std::move(tagged).error());
    auto sent = operations::set_parameter(*env.services, request.slot_id, request.parameter_id,
                                          std::move(tagged->value), tagged->json);
    if (!sent) co_return util::Err(common_tool_error(sent.error()));
    co_return text_tool_result("Set parameter '" + request.parameter_id + "' on slot '" + request.slot_id + "'");
}

Reply stop_effect(ToolEnv env, StopEffectRequest request) {
    auto sent = operations::stop_effect(*env.services, request.slot_id);
    if (!sent) co_return util::Err(common_tool_error(sent.error()));
    if (request.slot_id) co_return text_tool_result("Stopped effect in slot '" + *request.slot_id + "'");
    co_return text_tool_result("Stopped all effects");
}

}  // namespace glowmere::mcp::tools
