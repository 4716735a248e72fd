#pragma once

// Log targets that name the place these lines were first logged from. The
// code has moved since (command files into export/, project/ and
// operations/), but the log lines, targets included, stay as their readers
// know them: only the place that writes them changed.

#include <string_view>

namespace glowmere::util {

inline constexpr std::string_view kExportCommandsLogTarget = "export_commands";
inline constexpr std::string_view kDeviceCommandsLogTarget = "device_commands";
inline constexpr std::string_view kMcpCommandsLogTarget = "mcp_commands";
// Lines of the offline frame renderer, split off from offline_renderer.cpp.
inline constexpr std::string_view kOfflineRendererLogTarget = "offline_renderer";

// The application's own lines (start-up, front-end files, deep links) carry
// the name of the library they were first logged from, which no file or
// folder here bears; the log's readers know the lines by it.
inline constexpr std::string_view kAppLogTarget = "glowmere_studio_lib";

}  // namespace glowmere::util
