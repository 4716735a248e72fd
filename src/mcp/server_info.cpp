/*
 * Answers a client's initialize with one compact JSON object and settles which protocol version it
 * names. The requested version is looked up in the list of known ones, and the result of that
 * lookup goes into the JSON beside the fixed name, version and instructions. There is no state, so
 * the calls may come in any order and from any thread.
 */
#include "mcp/server_info.hpp"

#include <algorithm>

#include "json/writer.hpp"

namespace glowmere::mcp {

namespace {

// The adjacent literals join into one string, so a line ends only where \n is written. The header
// states the line and byte counts of this text, which must follow any edit.
constexpr std::string_view kInstructions =
    "GlowmereStudio MCP Server \u2014 Control LED lighting effects in real-time.\n"
    "\n"
    "Workflow:\n"
    "1. list_effects \u2192 see available effects\n"
    "2. start_effect \u2192 start one (returns slot_id)\n"
    "3. get_effect_parameters \u2192 see adjustable parameters\n"
    "4. set_parameter \u2192 tweak parameters in real-time\n"
    "5. stop_effect \u2192 stop when done\n"
    "\n"
    "Effect IDs are German: regenbogen=rainbow, feuer=fire, volltonfarbe=solid, plasma=plasma, welle=wave, "
    "atmen=breathing, komet=comet, funken=sparks, polizei=police.\n"
    "\n"
    "Parameter values use tagged JSON: {\"Float\": 2.5}, {\"Color\": {\"r\": 1.0, \"g\": 0.0, \"b\": 0.0, \"a\": "
    "1.0}}, {\"Boolean\": true}, {\"Enum\": \"Sinus\"}";

}  // namespace

// The comparison is exact: no trimming, and no ordering of dates, so a version newer than the
// listed ones counts as unknown.
bool is_known_protocol_version(std::string_view version) {
    return std::find(kKnownProtocolVersions.begin(), kKnownProtocolVersions.end(), version) !=
           kKnownProtocolVersions.end();
}

// "2024-11-05" comes back as asked, while "2024-01-01" or an empty string gives "2025-03-26". A
// known version is returned as the caller's own view, so the caller's text must outlive the
// result.
std::string_view negotiated_protocol_version(std::string_view requested) {
    return is_known_protocol_version(requested) ? requested : kServerProtocolVersion;
}

std::string_view server_instructions() { return kInstructions; }

std::string initialize_result_json(std::string_view requested_version) {
    std::string out;
    json::Writer w(out, json::Layout::Compact);
    w.begin_object();
    w.member("protocolVersion", negotiated_protocol_version(requested_version));
    // Writes "capabilities":{"tools":{}}. The empty object is itself the announcement that tools
    // exist; the two end_object calls close tools first, then capabilities.
    w.key("capabilities").begin_object().key("tools").begin_object().end_object().end_object();
    w.key("serverInfo").begin_object();
    w.member("name", kServerName).member("version", kServerVersion);
    w.end_object();
    w.member("instructions", kInstructions);
    w.end_object();
    return out;
}

}  // namespace glowmere::mcp
