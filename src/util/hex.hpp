#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace glowmere::util {

// Lower-case hexadecimal, two characters per byte.
std::string hex_encode(std::span<const std::uint8_t> bytes);
std::string hex_encode(std::string_view bytes);

// Accepts upper- and lower-case digits. Errors: "odd number of digits",
// "invalid character 'c' at position n".
Result<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace glowmere::util
