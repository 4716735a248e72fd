#pragma once

// Run events of the event loop: project files the system opens with the
// application arrive as file URLs; each is announced with "open-project-file"
// and kept as the pending open file for a front end that is not listening yet.

#include <optional>
#include <string>
#include <string_view>

#include "platform/headless_shell.hpp"

namespace glowmere::app {

// The local path of a file URL (host empty or "localhost", segments
// percent-decoded), or nothing for any other URL or a path that is not UTF-8.
std::optional<std::string> file_url_to_path(std::string_view url);

void handle_run_event(platform::HeadlessShell& shell, const platform::RunEvent& event);

}  // namespace glowmere::app
