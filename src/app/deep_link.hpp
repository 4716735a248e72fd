#pragma once

// Deep-link intake: the deep-link plug-in's new-URL event carries the JSON
// text of an array of URLs. Links of the application's own scheme are logged,
// kept as the pending deep link and announced with "deep-link-pending"; the
// front end fetches them with take_pending_deep_link.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_shell.hpp"

namespace glowmere::app {

// The serialised URLs of the payload, or nothing when it is not a JSON array
// of strings that all parse as absolute URLs (the whole event is dropped).
std::optional<std::vector<std::string>> parse_deep_link_payload(std::string_view payload_json);

// The listener of the new-URL event.
void handle_deep_link(platform::HeadlessShell& shell, std::string_view payload_json);

}  // namespace glowmere::app
