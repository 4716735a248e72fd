#pragma once

// Name resolution is kept off the per-packet path: a sender resolves its
// target when created and again after a send failure, at most this often.

#include <chrono>

namespace glowmere::protocol {

inline constexpr std::chrono::seconds kReresolveInterval{5};

inline bool reresolve_due(std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    if (last.time_since_epoch().count() != 0 && now - last < kReresolveInterval) return false;
    last = now;
    return true;
}

}  // namespace glowmere::protocol
