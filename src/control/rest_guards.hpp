#pragma once

// The checks in front of the REST routes: the Host rule of the listener
// (every request, against DNS rebinding), the bearer token (every request but
// the page's) and, for the routes that change the show, the refusal of
// browser requests made by a page of another origin.

#include <optional>
#include <string>
#include <string_view>

#include "project/shared_settings.hpp"
#include "platform/http/host_rule.hpp"
#include "platform/http/message.hpp"

namespace glowmere::control {

inline constexpr std::string_view kBearerRejection = "Invalid or missing bearer token";
inline constexpr std::string_view kConfigLockRejection = "config lock";
inline constexpr std::string_view kForeignOriginRejection = "Forbidden: request made by a page of another origin";

// None when the Host header names the listener as `rule` allows; otherwise
// 403 "Forbidden: invalid Host header" (plain text). Nothing is logged: a
// flood of such requests must not flood the log.
std::optional<platform::http::Response> check_rest_host(const platform::http::HostRule& rule,
                                                        const platform::http::Request& request);

// The token an Authorization value presents: the rest after exactly
// "Bearer " (nothing trimmed). Empty when the header is absent, holds a byte
// outside 0x20..0x7E and tab, or lacks that prefix.
std::string presented_bearer_token(std::optional<std::string_view> authorization);

// None when the request may pass; otherwise the answer: 500 "config lock"
// when the settings lock is poisoned, 401 "Invalid or missing bearer token"
// when a token is set and the request does not carry it. The stored hash is
// read anew for every request; the token is never logged.
std::optional<platform::http::Response> check_rest_bearer(const project::SharedControlConfig& config,
                                                          const platform::http::Request& request);

// None for requests without browser origin headers (curl) and for the page's
// own requests; 403 when Sec-Fetch-Site says "cross-site" or "same-site", or
// when Origin names another scheme, host or port than the Host header.
std::optional<platform::http::Response> refuse_foreign_origin(const platform::http::Request& request);

}  // namespace glowmere::control
