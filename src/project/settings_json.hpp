#pragma once

// JSON forms of the control settings (control.json), the MCP settings
// (mcp.json) and the MCP settings change sent by the front end.

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "project/settings.hpp"

namespace glowmere::project {

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<RestConfig>& record_table(json::TypeTag<RestConfig>);
const json::RecordTable<OscConfig>& record_table(json::TypeTag<OscConfig>);
const json::RecordTable<ControlConfig>& record_table(json::TypeTag<ControlConfig>);
const json::RecordTable<McpConfig>& record_table(json::TypeTag<McpConfig>);
const json::RecordTable<McpUpdate>& record_table(json::TypeTag<McpUpdate>);

json::Status read_value(const json::Value& v, RestConfig& out);
json::Status read_value(const json::Value& v, OscConfig& out);
json::Status read_value(const json::Value& v, ControlConfig& out);
json::Status read_value(const json::Value& v, McpConfig& out);
json::Status read_value(const json::Value& v, McpUpdate& out);

// Whole texts; the error is the reader's message with its position.
util::Result<ControlConfig> deserialize_control_config(std::string_view text);
util::Result<McpConfig> deserialize_mcp_config(std::string_view text);
util::Result<McpUpdate> deserialize_mcp_update(std::string_view text);

void write_value(json::Writer& w, const RestConfig& rest);
void write_value(json::Writer& w, const OscConfig& osc);
void write_value(json::Writer& w, const ControlConfig& config);
void write_value(json::Writer& w, const McpConfig& config);

// The file texts (indented, every key written).
std::string serialize_control_config(const ControlConfig& config);
std::string serialize_mcp_config(const McpConfig& config);

}  // namespace glowmere::project
