#pragma once

// Hand-over of what arrived before the front end was listening: a project
// file to open and a deep link. Each is kept until taken, and taken once.

#include <optional>
#include <string>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"

namespace glowmere::operations {

// The waiting value (none when nothing waits), leaving none. StatePoisoned.
OpResult<std::optional<std::string>> take_pending_open_file(const Services& services);
OpResult<std::optional<std::string>> take_pending_deep_link(const Services& services);

// Keeps `path` / `link`, replacing what waited. StatePoisoned (nothing kept).
OpStatus keep_pending_open_file(const Services& services, std::string path);
OpStatus keep_pending_deep_link(const Services& services, std::string link);

}  // namespace glowmere::operations
