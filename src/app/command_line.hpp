#pragma once

// The command-line hand-over at start-up: a project file or a deep link given
// as a process argument waits in the application state for the front end.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glowmere::app {

inline constexpr std::string_view kProjectFileExtension = ".glowmere";
inline constexpr std::string_view kDeepLinkPrefix = "glowmere://";

// The project file test: the path, lower-cased, ends with ".glowmere".
bool is_project_file_name(std::string_view path);

// `arguments[0]` is the program path and is skipped. The first argument that
// passes the project file test and names something that exists, unchanged.
std::optional<std::string> find_project_file_argument(std::span<const std::string> arguments);

// The arguments after the program path that pass the project file test but
// cannot be opened for reading, each with the operating system's reason (or
// "is a directory"). Only for the log: the hand-over above is not changed.
struct UnreadableArgument {
    std::string path;
    std::string reason;
};
std::vector<UnreadableArgument> unreadable_project_file_arguments(std::span<const std::string> arguments);

// The first argument after the program path that begins with exactly
// "glowmere://" (case-sensitive; the bare prefix counts), unchanged.
std::optional<std::string> find_deep_link_argument(std::span<const std::string> arguments);

}  // namespace glowmere::app
