#pragma once

// Log targets that name the command files these lines were first logged from.
// The code has moved since (into export/, project/ and operations/), but the
// log lines, targets included, stay as their readers know them: only the
// place that writes them changed.

#include <string_view>

namespace glowmere::util {

inline constexpr std::string_view kExportCommandsLogTarget = "export_commands";
inline constexpr std::string_view kDeviceCommandsLogTarget = "device_commands";
inline constexpr std::string_view kMcpCommandsLogTarget = "mcp_commands";

}  // namespace glowmere::util
