#pragma once

// docs/commands.md: every bridge command and shell request, MCP tool, REST route and OSC
// address, written from the tables the doors dispatch from, so the reference
// changes whenever a door does.

#include <string>
#include <vector>

#include "commands/command_description.hpp"
#include "control/osc_dispatch.hpp"
#include "control/rest_routes.hpp"
#include "mcp/tool_catalogue.hpp"
#include "platform/stdio_bridge.hpp"

namespace glowmere::docs {

struct ReferenceTables {
    std::vector<commands::CommandDescription> commands;
    std::vector<platform::StdioBridge::ShellRequestReference> shell_requests;
    std::vector<mcp::ToolRoute> tools;
    std::vector<control::RestRouteReference> rest_routes;
    std::vector<control::OscAddressReference> osc_addresses;
};

// The program's own tables (every command group registered into a dispatcher
// that never runs a call).
ReferenceTables program_reference_tables();

// The whole Markdown text.
std::string command_reference_markdown(const ReferenceTables& tables);

}  // namespace glowmere::docs
