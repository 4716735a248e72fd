#pragma once

// The MCP and remote-control settings: read them, change them and write
// mcp.json / control.json. A change is worked out whole and written to its
// file before the shared record takes it, so a refused or failed change
// leaves both the file and the record as they were; the servers' token checks
// see a new hash from their next request on. The record's lock is never held
// while a file is written.
//
// Every operation fails with StatePoisoned, then SettingsPoisoned (the
// record's own lock); the changes also with DataDirMissing and with Refused
// carrying the store's file error text.

#include <string_view>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/settings.hpp"
#include "project/settings_update.hpp"

namespace glowmere::operations {

OpResult<project::McpStatus> mcp_status(const Services& services);

// Also PortOutOfRange. Every successful call rewrites mcp.json, an empty
// update too, and logs the new settings (never the password).
OpResult<project::McpStatus> update_mcp_settings(const Services& services, const project::McpUpdate& update);

// A copy of the REST and OSC settings, with the stored token hash.
OpResult<project::ControlConfig> control_settings(const Services& services);

// Replaces the REST and OSC settings; an incoming REST hash that is empty
// keeps the stored one (removing the token is set_rest_token's job).
OpStatus update_control_settings(const Services& services, project::ControlConfig incoming);

// Stores a new REST token hash, or removes the token for "".
OpStatus set_rest_token(const Services& services, std::string_view token);

}  // namespace glowmere::operations
