#pragma once

// The fixed application configuration: identity, the one window, security,
// bundle and plug-in settings, package information, the default window icon
// and the permission table for the shell's own commands. Compiled in; built
// once at start-up and never changed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/embedded_files.hpp"
#include "platform/data_directory.hpp"
#include "util/result.hpp"

namespace glowmere::app {

inline constexpr std::string_view kProductName = "Glowmere Studio";
inline constexpr std::string_view kAppVersion = "1.0.13";
inline constexpr std::string_view kBundleIdentifier = platform::kBundleIdentifier;  // names the data directory
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kDeepLinkScheme = "glowmere";

struct WindowConfig {
    std::string label;
    bool create_at_start = true;
    std::string url;  // the start page among the embedded files
    std::string title;
    double width = 0, height = 0;          // logical pixels
    double min_width = 0, min_height = 0;
    bool file_drop_handled_by_shell = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool focus = true, visible = true, decorations = true, shadow = true;
    bool centered = false, fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
    bool content_protected = false;
};

struct SecurityConfig {
    std::optional<std::string> content_security_policy;  // none
    std::optional<std::string> dev_content_security_policy;
    bool freeze_prototype = false;
    bool isolation_frame = false;
    bool asset_protocol = false;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // {{target}}/{{arch}}/{{current_version}} placeholders
    std::string public_key;              // base64 of a minisign public key file, 152 characters
    std::string windows_install_mode;    // "passive"
};

struct BundleConfig {
    std::vector<std::string> icons;
    std::string minimum_system_version;
    std::vector<std::string> file_associations;  // none
};

struct PackageInfo {
    std::string name;
    std::uint32_t major = 0, minor = 0, patch = 0;
    std::string authors;
    std::string description;
    std::string crate_name;
};

struct ApplicationConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    std::string front_end_dist;  // where the built front end is taken from
    std::string dev_url;         // a development build's server
    BundleConfig bundle;
    std::vector<std::string> plugins;  // in registration order
    std::vector<std::string> deep_link_schemes;
    UpdaterConfig updater;
};

// One entry of the permission table; all entries are alike.
struct Permission {
    std::string_view command;  // "<plug-in>:<command>"
    std::string_view window = kMainWindowLabel;
    bool own_origin_only = true;
};

// The shell's commands the front end may call: 100 entries.
std::span<const Permission> permission_table();

// Whether the front end may call the shell's `command` from the window
// `window_label` on a page of the application's own origin (`own_origin`).
// The error names what is refused.
util::Status check_permission(std::string_view command, std::string_view window_label, bool own_origin);

struct WindowIcon {
    std::uint32_t width = 32, height = 32;
    std::vector<std::uint8_t> rgba;  // 4096 bytes
};

struct ApplicationContext {
    ApplicationConfig config;
    EmbeddedFiles files;
    WindowIcon default_window_icon;
    PackageInfo package;
    std::span<const Permission> permissions;
};

ApplicationConfig application_config();

// The complete context from the embedded file table. Cannot fail.
ApplicationContext build_application_context(EmbeddedFiles files);

// The low eight bits of the version's major and minor numbers ("1.0.13" -> 1, 0).
std::array<std::uint8_t, 2> version_major_minor(std::string_view version);

}  // namespace glowmere::app
