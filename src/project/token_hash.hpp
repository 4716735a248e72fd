#pragma once

// Stored token hashes: a REST token or MCP password is kept only as
// "<salt hex>:<sha256(salt bytes ‖ token bytes) hex>", never in the clear. An
// empty stored text means no token is asked for.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::project {

inline constexpr std::size_t kRestTokenSaltBytes = 16;   // 97 characters stored
inline constexpr std::size_t kMcpPasswordSaltBytes = 8;  // 81 characters stored

// A fresh salt from the system's secure generator and the digest of salt and
// token, both in lower-case hex. Fails only when the generator fails.
util::Result<std::string> make_token_hash(std::string_view token, std::size_t salt_bytes);

// True when `token` matches `stored`. The salt may have any non-empty length;
// hex digits of either case; a malformed stored text matches nothing. The
// digests are compared in constant time.
bool verify_token_hash(std::string_view stored, std::string_view token);

}  // namespace glowmere::project
