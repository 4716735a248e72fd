/*
 * Encodes by indexing a digit table with each byte's two halves, and decodes by turning character
 * pairs back into values, stopping at the first bad pair.
 */
#include "util/hex.hpp"

#include <fmt/format.h>

namespace glowmere::util {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The -1 lies outside 0..15, so hex_decode can test the sign before combining digits.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string hex_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::string hex_encode(std::string_view bytes) {
    return hex_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return Err("odd number of digits");
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    // The even length checked above keeps text[i + 1] in range; empty text gives an empty vector.
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit_value(text[i]);
        int low = digit_value(text[i + 1]);
        if (high < 0 || low < 0) {
            // If both characters are bad, the left one is reported: "zz" gives position 0.
            std::size_t bad = high < 0 ? i : i + 1;
            return Err(fmt::format("invalid character '{}' at position {}", text[bad], bad));
        }
        // "2f" gives 2 << 4 | 15 = 47.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

}  // namespace glowmere::util
