/*
 * Declares one-call SHA-256 over bytes or text, as a raw digest or as hex.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::util {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Throws std::runtime_error when OpenSSL reports failure.
Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view text);

// The digest as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view text);

}  // namespace glowmere::util
