#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "util/result.hpp"

namespace glowmere::util {

// Fills the buffer from the operating system's cryptographically secure
// generator (OpenSSL RAND_bytes). Fails only when the generator cannot be seeded.
Status fill_random(std::span<std::uint8_t> out);
Result<std::vector<std::uint8_t>> random_bytes(std::size_t count);

}  // namespace glowmere::util
