#pragma once

// UTF-8: checking texts, and reading texts that came off the network, where
// invalid bytes become U+FFFD instead of failing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::util {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The length of the well-formed sequence that `text` starts with, or 0 when
// it starts with none (or is empty).
std::size_t utf8_sequence_length(std::string_view text);

// Decodes `bytes` as UTF-8, putting one U+FFFD in place of each maximal
// invalid subpart (the Unicode "substitution of maximal subparts" practice).
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
inline std::string utf8_lossy(std::string_view bytes) {
    return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Removes leading and trailing code points with the Unicode White_Space
// property. `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// A fixed-size, zero-padded text field: the bytes up to the first zero byte
// (all of them when there is none), decoded lossily and trimmed.
std::string cstr_to_string_lossy(std::span<const std::uint8_t> field);

}  // namespace glowmere::util
