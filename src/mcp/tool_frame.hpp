#pragma once

// What every tool body shares: its environment, its outcome (one reply text
// or a JSON-RPC error), the two error codes, and the common failures of
// reaching the render loop with their client texts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

inline constexpr std::int32_t kInvalidParams = -32602;  // the caller's input is wrong
inline constexpr std::int32_t kInternalError = -32603;  // the application could not carry the call out

// A failed call: answered as the JSON-RPC error of the tools/call request.
struct ToolError {
    std::int32_t code = kInternalError;
    std::string message;
    friend bool operator==(const ToolError&, const ToolError&) = default;
};

// Success holds the reply text: the call's result is one text item.
using ToolOutcome = util::Result<std::string, ToolError>;

// What a body may use: the services every front door shares (the
// operations announce the state changes they make).
struct ToolEnv {
    operations::ServicesHandle services;
};

inline ToolOutcome text_tool_result(std::string text) { return ToolOutcome(std::move(text)); }
inline util::ErrValue<ToolError> tool_error(std::int32_t code, std::string message) {
    return util::Err(ToolError{code, std::move(message)});
}

// -32602 "failed to deserialize parameters: <reading error>"
ToolOutcome deserialize_error_result(std::string_view reading_error);

// The common failures in their client texts (-32603):
//   StatePoisoned     "Mutex poisoned: poisoned lock: another task failed inside"
//   RenderLoopMissing "Render loop not started"
//   QueueFull         "Send failed: no available capacity"
//   QueueClosed       "Send failed: channel closed"
// Other kinds are the bodies' own; here they become -32603 with the detail.
ToolError common_tool_error(const operations::OperationError& error);

}  // namespace glowmere::mcp
