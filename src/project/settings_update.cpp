/*
 * Computes new settings records from old ones and returns them, leaving it to the caller to store
 * the result.
 */
#include "project/settings_update.hpp"

#include "project/token_hash.hpp"

namespace glowmere::project {

McpStatus mcp_status_of(const McpConfig& config) {
    return McpStatus{config.enabled, config.port, !config.password_hash.empty(),
                     "http://127.0.0.1:" + std::to_string(config.port) + "/mcp"};
}

void write_value(json::Writer& w, const McpStatus& s) {
    w.begin_object()
        .member("enabled", s.enabled)
        .member("port", s.port)
        .member("password_set", s.password_set)
        .member("url", s.url)
        .end_object();
}

util::Result<McpConfig, McpUpdateError> apply_mcp_update(const McpConfig& current, const McpUpdate& update) {
    // Refused before anything else is worked out: 1023 fails, 1024 passes.
    if (update.port && *update.port < kMcpMinPort)
        return util::Err(McpUpdateError{McpUpdateError::Kind::PortBelowMinimum, {}});
    // Changes go into a copy, so a failed salt draw further down returns without a half-applied
    // update.
    McpConfig next = current;
    if (update.enabled) next.enabled = *update.enabled;
    if (update.port) next.port = *update.port;
    if (update.password) {
        if (update.password->empty()) {
            next.password_hash.clear();
        } else {
            auto hash = make_token_hash(*update.password, kMcpPasswordSaltBytes);
            if (!hash) return util::Err(McpUpdateError{McpUpdateError::Kind::RandomFailed, std::move(hash).error()});
            next.password_hash = std::move(hash).value();
        }
    }
    return next;
}

ControlConfig merge_control_settings(ControlConfig incoming, std::string_view stored_rest_hash) {
    // The stored hash fills in only for an empty one; a non-empty incoming hash wins.
    if (incoming.rest.password_hash.empty()) incoming.rest.password_hash = stored_rest_hash;
    return incoming;
}

util::Result<std::string> rest_token_hash(std::string_view token) {
    // Hashing "" would still give a non-empty "salt:digest" text, which would count as a token
    // being set.
    if (token.empty()) return std::string();
    return make_token_hash(token, kRestTokenSaltBytes);
}

}  // namespace glowmere::project
