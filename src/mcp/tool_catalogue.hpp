#pragma once

// The fixed set of 36 tools the server offers: for each a record (name,
// description, input schema) and its call handler. Built once per process;
// everything in it is immutable and shared.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "json/value.hpp"
#include "mcp/request_schema.hpp"
#include "mcp/tool_frame.hpp"

namespace glowmere::mcp {

// Reads the call's `arguments` (null when absent) into the tool's request and
// runs its body; the reading's failure is the finished -32602 outcome and the
// body does not start. Tools without arguments ignore whatever was sent. The
// caller keeps `arguments` alive until the outcome is there.
using CallHandler = boost::asio::awaitable<ToolOutcome> (*)(ToolEnv env, const json::Value* arguments);

struct ToolRoute {
    std::string_view name;
    std::string_view description;
    SharedSchema input_schema;
    CallHandler call;
};

// The routes in registration order (families: effects, Lua scripts,
// playback, timeline, devices).
const std::vector<ToolRoute>& tool_routes();

// The route of a tool name; nullptr when there is no such tool.
const ToolRoute* find_tool(std::string_view name);

// The tools/list result's `tools` array as compact JSON: every record with
// `name`, `description`, `inputSchema`, sorted by name (byte order).
const std::string& tools_list_json();

}  // namespace glowmere::mcp
