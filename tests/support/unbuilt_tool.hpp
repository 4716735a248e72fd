#pragma once

// The answer the test tool caller gives for a tool name the catalogue does
// not hold (-32603), so a misspelt name fails the test with a readable text.

#include <string>
#include <string_view>

#include "mcp/tool_frame.hpp"

namespace glowmere::mcp {

inline ToolOutcome tool_not_built(std::string_view tool) {
    return tool_error(kInternalError, "Tool `" + std::string(tool) + "` is not available in this build yet");
}

}  // namespace glowmere::mcp
