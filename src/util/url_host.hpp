#pragma once

// The host of a URL by the WHATWG URL Standard's host parser, apart from the
// URL state machine that finds where the host text starts and ends:
// "[…]" is an IPv6 address (written back in its shortest form); a host of a
// special scheme (http, https, ws, wss, ftp, file) is a domain, percent-decoded,
// lower-cased, checked for forbidden characters and read as an IPv4 address when
// it ends in a number; any other host is opaque and only percent-encoded.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

// The serialised host, or the reason it is invalid ("invalid IPv6 address",
// "forbidden domain code point", …), which the URL parser words.
Result<std::string> parse_url_host(std::string_view input, bool special_scheme);

}  // namespace glowmere::util
