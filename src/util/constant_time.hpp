#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace glowmere::util {

// Equality whose running time does not depend on where the inputs differ
// (CRYPTO_memcmp), for comparing token and password hashes. Inputs of
// different length are unequal; the length itself is not treated as secret.
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace glowmere::util
