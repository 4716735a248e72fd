#pragma once

// JSON-RPC 2.0 as MCP clients post it: one message per request body. Reading
// sorts a body into a request (answered), a notification or a client's
// response (both only acknowledged); writing makes the answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

inline constexpr std::int32_t kParseError = -32700;
inline constexpr std::int32_t kInvalidRequest = -32600;
inline constexpr std::int32_t kMethodNotFound = -32601;

struct RpcRequest {
    json::Value id;  // a string or an integer, echoed as given
    std::string method;
    std::optional<json::Value> params;  // absent or null: none
};

struct RpcNotification {
    std::string method;
};

// A response or error the client sends back (the server asks nothing, so
// these are only acknowledged).
struct RpcClientResponse {};

using RpcMessage = std::variant<RpcRequest, RpcNotification, RpcClientResponse>;

// A body that is no JSON-RPC message: the error to answer with (id null).
struct RpcReadError {
    std::int32_t code;
    std::string message;
};

// Reads one message: JSON text holding an object with "jsonrpc": "2.0" and
// either "method" (with a string or integer "id" for a request) or "result"
// / "error" with an "id". A repeated key counts with its last value.
util::Result<RpcMessage, RpcReadError> read_rpc_message(std::string_view body);

// Whether a read message is the initialize request.
bool is_initialize(const RpcMessage& message);

// {"jsonrpc":"2.0","id":<id>,"result":<result_json>}
std::string rpc_result_text(const json::Value& id, std::string_view result_json);
// {"jsonrpc":"2.0","id":<id>,"error":{"code":c,"message":"…"}} (id null for
// bodies that had none).
std::string rpc_error_text(const json::Value& id, std::int32_t code, std::string_view message);

}  // namespace glowmere::mcp
