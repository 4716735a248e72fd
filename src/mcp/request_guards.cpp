/*
 * Checks a request's Host header and bearer token before it is served. Both guards share one
 * convention: an empty optional lets the request go on, and a response is the refusal to send
 * back. They keep no state of their own; the token check reads the stored hash from the shared
 * configuration for each request.
 */
#include "mcp/request_guards.hpp"

#include "project/token_hash.hpp"
#include "util/ascii.hpp"
#include "util/log.hpp"

namespace glowmere::mcp {
namespace http = platform::http;

namespace {

constexpr std::string_view kTarget = "mcp";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<http::Response> mcp_host_guard(const http::Request& request) {
    const std::string value = readable_header_value(http::first_header(request, http::beast_http::field::host));
    if (http::HostRule().allows(value)) return std::nullopt;
    log::warn(kTarget, "MCP rejected request with disallowed Host header: '{}'", value);
    return http::make_response(http::Status::forbidden, std::string(kHostRejection));
}

std::optional<std::string> presented_mcp_token(std::optional<std::string_view> authorization) {
    // "Bearer " takes 7 characters. A value of just that length passes here, gives an empty view
    // from substr(7) and ends at the empty test below.
    if (!authorization || !util::is_visible_ascii_or_tab(*authorization) || authorization->size() <= 6)
        return std::nullopt;
    const std::string_view scheme = authorization->substr(0, 7);
    // Only these two spellings count; "BEARER abc" is treated as no token.
    if (scheme != "Bearer " && scheme != "bearer ") return std::nullopt;
    std::string_view token = authorization->substr(7);
    while (!token.empty() && is_blank(token.front())) token.remove_prefix(1);
    while (!token.empty() && is_blank(token.back())) token.remove_suffix(1);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::optional<http::Response> mcp_bearer_auth(const project::SharedMcpConfig& config, const http::Request& request) {
    std::string stored;
    {
        // The hash is copied out so that the lock is not held during verification.
        auto locked = config->lock();
        if (!locked) return http::make_response(http::Status::internal_server_error, std::string(kConfigUnavailable));
        stored = (*locked)->password_hash;
    }
    // An empty hash turns the check off: the request passes whether or not it carries a token.
    if (stored.empty()) return std::nullopt;
    const auto token = presented_mcp_token(http::first_header(request, http::beast_http::field::authorization));
    // A malformed header also lands here, and only this refusal carries the challenge header; a
    // wrong token gets a plain 401.
    if (!token) {
        auto response = http::make_response(http::Status::unauthorized, std::string(kMissingToken));
        response.set(http::beast_http::field::www_authenticate, kBearerChallenge);
        return response;
    }
    if (project::verify_token_hash(stored, *token)) return std::nullopt;
    return http::make_response(http::Status::unauthorized, std::string(kInvalidToken));
}

}  // namespace glowmere::mcp
