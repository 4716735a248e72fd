#pragma once

// The query parameters of the REST routes: the query text read in the URL
// form encoding, one expected name that must occur exactly once, its value
// parsed as the route's number type. Refusals are answered 400 in plain text:
// "Failed to deserialize query string: <reason>".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace glowmere::control {

inline constexpr std::string_view kQueryRejectionPrefix = "Failed to deserialize query string: ";

// Pairs separated by '&' (empty pairs skipped), name and value split at the
// first '=', '+' read as a space, percent escapes decoded.
std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query);

// The one field `name` of the query (none: no '?' in the target), read as a
// number by util/number_text.hpp. The error is the whole rejection text,
// prefix included.
util::Result<std::uint64_t> query_u64(std::optional<std::string_view> query, std::string_view name);
util::Result<float> query_f32(std::optional<std::string_view> query, std::string_view name);

}  // namespace glowmere::control
