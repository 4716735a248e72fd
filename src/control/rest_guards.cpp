/*
 * Decides from a request's headers whether it may reach a REST route. Each check returns nothing
 * to let the request go on, or a finished plain-text response the caller must send instead. The
 * checks do not call one another, so their order is the caller's choice. Only the bearer check
 * touches shared state, the locked settings.
 */
#include "control/rest_guards.hpp"

#include "project/token_hash.hpp"
#include "util/ascii.hpp"
#include "util/url.hpp"

namespace glowmere::control {
namespace http = platform::http;

namespace {

constexpr std::string_view kBearerPrefix = "Bearer ";

// "host:port" of a Host header value, the port 80 when none is given.
std::optional<std::string> host_authority(std::string_view host) {
    std::string_view name = host;
    std::string_view port = "80";
    const auto colon = host.rfind(':');
    const auto bracket = host.rfind(']');
    // A colon separates the port only when it follows the closing bracket, as an IPv6 address has
    // colons of its own: "[::1]:8080" splits into "[::1]" and "8080", while "[::1]" stays whole
    // and gets port 80.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    if (name.empty()) return std::nullopt;
    return util::ascii_lower(name) + ":" + std::string(port);
}

}  // namespace

std::optional<http::Response> check_rest_host(const http::HostRule& rule, const http::Request& request) {
    const std::string value = http::readable_header_value(http::first_header(request, http::beast_http::field::host));
    if (rule.allows(value)) return std::nullopt;
    return http::plain_text_response(http::Status::forbidden, std::string(http::kInvalidHostText));
}

std::string presented_bearer_token(std::optional<std::string_view> authorization) {
    if (!authorization || !util::is_visible_ascii_or_tab(*authorization)) return {};
    // The comparison is case-sensitive, and substr shortens itself on a value below seven
    // characters, so "Bear" merely fails to match.
    if (authorization->substr(0, kBearerPrefix.size()) != kBearerPrefix) return {};
    return std::string(authorization->substr(kBearerPrefix.size()));
}

std::optional<http::Response> check_rest_bearer(const project::SharedControlConfig& config,
                                                const http::Request& request) {
    // The hash is copied out so that the lock ends with the block and is not held during the
    // verification.
    std::string stored;
    {
        auto locked = config->lock();
        if (!locked)
            return http::plain_text_response(http::Status::internal_server_error, std::string(kConfigLockRejection));
        stored = (*locked)->rest.password_hash;
    }
    if (stored.empty()) return std::nullopt;
    const std::string token =
        presented_bearer_token(http::first_header(request, http::beast_http::field::authorization));
    if (project::verify_token_hash(stored, token)) return std::nullopt;
    return http::plain_text_response(http::Status::unauthorized, std::string(kBearerRejection));
}

std::optional<http::Response> refuse_foreign_origin(const http::Request& request) {
    const auto refuse = [] {
        return http::plain_text_response(http::Status::forbidden, std::string(kForeignOriginRejection));
    };
    // Other values, such as "same-origin" or "none", do not settle the matter; the Origin header
    // is still compared below.
    if (const auto site = http::first_header(request, "Sec-Fetch-Site")) {
        const std::string said = util::ascii_lower(*site);
        if (said == "cross-site" || said == "same-site") return refuse();
    }
    const auto origin = http::first_header(request, http::beast_http::field::origin);
    if (!origin) return std::nullopt;
    auto url = util::parse_url(*origin);
    if (!url || !url->host || (url->scheme != "http" && url->scheme != "https")) return refuse();
    // Plain HTTP here: a page served over https is another origin anyway.
    if (url->scheme != "http") return refuse();
    const std::string origin_authority = *url->host + ":" + std::to_string(url->port.value_or(80));
    const auto host = http::first_header(request, http::beast_http::field::host);
    const auto authority = host ? host_authority(*host) : std::nullopt;
    if (!authority || *authority != origin_authority) return refuse();
    return std::nullopt;
}

}  // namespace glowmere::control
