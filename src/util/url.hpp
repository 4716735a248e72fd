#pragma once

// Absolute URLs by the WHATWG URL Standard's basic parser (no base URL): the
// parse decides whether a text is a valid absolute URL and gives its
// serialised form (scheme lower-cased, forbidden characters percent-encoded,
// dot segments resolved, default ports dropped).
//
// Limits: domain names of special schemes (http, https, ws, wss, ftp, file)
// are lower-cased and checked for forbidden characters, but not mapped
// through IDNA; the serialisation of such hosts may therefore differ from a
// browser's for non-ASCII names. Hosts of other schemes are opaque and
// follow the standard exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"
#include "util/url_percent_encoding.hpp"

namespace glowmere::util {

struct Url {
    std::string scheme;  // lower-case, without ':'
    std::string username;
    std::string password;
    std::optional<std::string> host;    // serialised; "" for an empty host
    std::optional<std::uint16_t> port;  // none for the scheme's default port
    bool opaque_path = false;           // "mailto:x": the path is one opaque text
    std::vector<std::string> path;      // segments (or the opaque text as the only element)
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    // The URL's serialised text.
    std::string serialize() const;
};

// Error text: "invalid URL: <reason>".
Result<Url> parse_url(std::string_view input);

}  // namespace glowmere::util
