#pragma once

// The names of the events the application shell sends the front end: a menu
// item was chosen, the system handed over a project file, a deep link waits.

#include <string_view>

namespace glowmere::app::events {

inline constexpr std::string_view kMenuAction = "menu-action";
inline constexpr std::string_view kOpenProjectFile = "open-project-file";
inline constexpr std::string_view kDeepLinkPending = "deep-link-pending";

}  // namespace glowmere::app::events
