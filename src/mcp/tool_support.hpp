#pragma once

// Small pieces the tool bodies share beyond the call frame: the -32602 form, the texts of a render-loop query that went
// unanswered, and reading a tagged parameter value from its JSON text.

#include <string>
#include <string_view>

#include "effects/parameter_value.hpp"
#include "json/value.hpp"
#include "mcp/tool_frame.hpp"
#include "operations/operation_error.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

inline ToolError invalid_params(std::string message) { return ToolError{kInvalidParams, std::move(message)}; }

// As common_tool_error, plus the render loop's silence on a query or edit:
//   ReplyDropped  "Render loop dropped reply"
//   ReplyTimedOut "Render loop did not respond"
ToolError render_reply_tool_error(const operations::OperationError& error);

struct TaggedValue {
    json::Value json;               // as the client wrote it
    effects::ParameterValue value;  // what it stands for
};

// "Invalid JSON: <reader's text with line and column>", then the tagged
// value parser's own (German) text; both -32602.
util::Result<TaggedValue, ToolError> read_tagged_value(std::string_view value_json);

}  // namespace glowmere::mcp
