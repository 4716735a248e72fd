/*
 * Maps an unanswered render-loop request to its client text, and turns a parameter value's JSON
 * text into both its parsed and its typed form.
 */
#include "mcp/tool_support.hpp"

#include "effects/parameter_value_parser.hpp"
#include "json/reader.hpp"

namespace glowmere::mcp {

ToolError render_reply_tool_error(const operations::OperationError& error) {
    switch (error.kind) {
        case operations::ErrorKind::ReplyDropped: return {kInternalError, "Render loop dropped reply"};
        case operations::ErrorKind::ReplyTimedOut: return {kInternalError, "Render loop did not respond"};
        default: return common_tool_error(error);
    }
}

util::Result<TaggedValue, ToolError> read_tagged_value(std::string_view value_json) {
    auto parsed = json::parse(value_json);
    if (!parsed) return util::Err(invalid_params("Invalid JSON: " + parsed.error().to_string()));
    // Reads parsed, so it must come before the move out of it below. The text {"Float": 2.5} gets
    // past the JSON step, while a cut-off {"Float": already fails there.
    auto value = effects::parse_parameter_value(*parsed);
    if (!value) return util::Err(invalid_params(std::move(value).error()));
    return TaggedValue{std::move(parsed).value(), std::move(value).value()};
}

}  // namespace glowmere::mcp
