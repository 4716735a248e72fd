#pragma once

// The knobs of an HTTP server: its size limits, the cap on open connections,
// the deadlines, the head check, and the names its log lines carry.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/http/limits.hpp"
#include "platform/http/message.hpp"

namespace glowmere::platform::http {

struct ServerOptions {
    std::size_t header_limit = 16 * 1024;  // larger headers: 431
    std::size_t body_limit = 1024 * 1024;  // larger bodies: 413
    std::size_t max_connections = default_connection_cap();
    std::chrono::milliseconds head_deadline = kHeadDeadline;
    std::chrono::milliseconds body_deadline = kBodyDeadline;
    std::chrono::milliseconds idle_timeout = kKeepAliveIdle;  // between requests
    // The least time a connection between requests must have waited before
    // it gives way to a newcomer: for its first head, for a later one. None.
    std::chrono::milliseconds stall_grace{0};
    std::chrono::milliseconds idle_grace{0};
    std::chrono::milliseconds body_stall = kBodyStall;
    double slow_body_rate = kSlowBodyRate;
    RetireRule retire_rule = kRetireRule;
    std::chrono::milliseconds place_wait = kPlaceWait;
    std::size_t small_body = kSmallBody;
    std::size_t large_body_budget = kLargeBodyBudget;
    std::chrono::milliseconds full_burst_quiet = kFullBurstQuiet;
    std::chrono::seconds write_timeout{30};  // one write to a peer that reads nothing
    int backlog = 128;
    HeadCheck head_check;  // none: every head may go on
    // For the log lines about a full server: "<name> ..." with this target.
    std::string name = "HTTP server";
    std::string log_target = "http";
};

}  // namespace glowmere::platform::http
