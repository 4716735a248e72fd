#pragma once

// Answers one JSON-RPC request of a session by its method: initialize with
// the server information, ping, tools/list from the catalogue, tools/call
// through the tool's call handler, empty lists for prompts and resources,
// and -32601 (the method name as message) for everything else.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "mcp/jsonrpc_message.hpp"
#include "mcp/session_store.hpp"
#include "mcp/tool_frame.hpp"

namespace glowmere::mcp {

// The whole JSON-RPC response text for `request`.
boost::asio::awaitable<std::string> answer_request(ToolEnv env, std::shared_ptr<McpSession> session,
                                                   RpcRequest request);

}  // namespace glowmere::mcp
