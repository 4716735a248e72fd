#pragma once

// Standard base64 (RFC 4648 alphabet, "=" padding), as the stdio bridge
// carries bytes inside JSON lines.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace glowmere::util {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
// Appends to `out` (no allocation once `out` has the capacity).
void base64_append(std::string& out, std::span<const std::uint8_t> bytes);
// Characters base64_encode makes for `n` bytes.
constexpr std::size_t base64_encoded_size(std::size_t n) { return (n + 2) / 3 * 4; }

// Strict: padded to a multiple of four characters, no whitespace, and the
// unused bits of the last group must be zero. Errors: "invalid length n",
// "invalid character 'c' at position n", "invalid padding".
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace glowmere::util
