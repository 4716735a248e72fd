/*
 * Turns failures into the JSON-RPC error a client sees: unreadable arguments become -32602, failed
 * operations -32603 with a text chosen by their kind.
 */
#include "mcp/tool_frame.hpp"

#include <string>

#include "engine/live_slot_gate.hpp"
#include "util/poisonable_mutex.hpp"

namespace glowmere::mcp {

ToolOutcome deserialize_error_result(std::string_view reading_error) {
    return tool_error(kInvalidParams, "failed to deserialize parameters: " + std::string(reading_error));
}

ToolError common_tool_error(const operations::OperationError& error) {
    using operations::ErrorKind;
    switch (error.kind) {
        case ErrorKind::StatePoisoned:
            return {kInternalError, "Mutex poisoned: " + std::string(util::kPoisonedLockText)};
        case ErrorKind::RenderLoopMissing: return {kInternalError, "Render loop not started"};
        case ErrorKind::QueueFull: return {kInternalError, "Send failed: no available capacity"};
        case ErrorKind::QueueClosed: return {kInternalError, "Send failed: channel closed"};
        // The number comes from the engine's constant, so the text follows a change of
        // kMaxLiveSlots.
        case ErrorKind::SlotLimit:
            return {kInternalError, "Too many live effect slots: at most " + std::to_string(engine::kMaxLiveSlots) +
                                        " may run at once; stop one first"};
        // Kinds without a text of their own pass on error.detail, so whoever raises one should
        // word it for the client.
        default: return {kInternalError, error.detail};
    }
}

}  // namespace glowmere::mcp
