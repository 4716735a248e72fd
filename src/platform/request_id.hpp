#pragma once

// Finds the `id` member of a bridge request that could not be read whole (a
// number beyond the double range in another member, a line cut at the length
// cap, a broken member after the id), so that the error still reaches the
// caller under its id.

#include <optional>
#include <string>
#include <string_view>

namespace glowmere::platform {

// The first `id` member of the top-level object in `text`, as compact JSON,
// when everything up to and including that member reads as JSON; else none.
std::optional<std::string> salvage_request_id(std::string_view text);

}  // namespace glowmere::platform
