#pragma once

// Percent-encoding as the WHATWG URL Standard defines it: the encode sets that
// say which bytes of each URL part are written as "%XX", and the decoding that
// host parsing and the callers of a parsed URL use.

#include <string>
#include <string_view>

namespace glowmere::util {

// Each set holds the bytes below 0x20 and above 0x7E, and the ones its URL part adds.
enum class PercentEncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// `c` as it is, or as "%XX" (upper-case hex) when `set` holds it.
void append_percent_encoded(std::string& out, unsigned char c, PercentEncodeSet set);

std::string percent_encode(std::string_view text, PercentEncodeSet set);

// "%41" -> "A"; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace glowmere::util
