#pragma once

// Text out of byte fields that came off the network: invalid UTF-8 becomes
// U+FFFD instead of failing, and Unicode white space can be trimmed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace glowmere::util {

// Decodes `bytes` as UTF-8, putting one U+FFFD in place of each maximal
// invalid subpart (the Unicode "substitution of maximal subparts" practice).
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

// Removes leading and trailing code points with the Unicode White_Space
// property. `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// A fixed-size, zero-padded text field: the bytes up to the first zero byte
// (all of them when there is none), decoded lossily and trimmed.
std::string cstr_to_string_lossy(std::span<const std::uint8_t> field);

}  // namespace glowmere::util
