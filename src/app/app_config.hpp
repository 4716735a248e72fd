#pragma once

// The fixed application identity and the context built once at start-up: the
// embedded front-end files the shell serves. Compiled in; never changed.
//
// The desktop window shell's own configuration (window sizes, security,
// bundle, updater endpoint and key, permission table for the shell's plug-in
// commands) has no reader in this headless build, so it is not kept here.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/embedded_files.hpp"
#include "platform/data_directory.hpp"

namespace glowmere::app {

inline constexpr std::string_view kProductName = "Glowmere Studio";
inline constexpr std::string_view kAppVersion = "1.0.13";
inline constexpr std::string_view kBundleIdentifier = platform::kBundleIdentifier;  // names the data directory

struct ApplicationContext {
    EmbeddedFiles files;
};

// The context from the embedded file table. Cannot fail.
ApplicationContext build_application_context(EmbeddedFiles files);

// The low eight bits of the version's major and minor numbers ("1.0.13" -> 1, 0).
std::array<std::uint8_t, 2> version_major_minor(std::string_view version);

}  // namespace glowmere::app
