#include "app/app_config.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace glowmere::app {
namespace {

// The shell's own commands the front end may call, by plug-in. The deep-link
// plug-in's commands, message dialogs, leaving the process and changing the
// window's size or position are not among them.
constexpr Permission kPermissions[] = {
    // application (7)
    {"app:name"}, {"app:identifier"}, {"app:version"}, {"app:bundle_type"}, {"app:shell_version"},
    {"app:register_listener"}, {"app:remove_listener"},
    // file dialogs (3)
    {"dialog:confirm"}, {"dialog:open"}, {"dialog:save"},
    // events (4)
    {"event:emit"}, {"event:emit_to"}, {"event:listen"}, {"event:unlisten"},
    // images (5)
    {"image:from_bytes"}, {"image:from_path"}, {"image:from_pixels"}, {"image:rgba"}, {"image:size"},
    // menus (22)
    {"menu:new"}, {"menu:append"}, {"menu:prepend"}, {"menu:insert"}, {"menu:remove"}, {"menu:remove_at"},
    {"menu:items"}, {"menu:get"}, {"menu:popup"}, {"menu:create_default"}, {"menu:set_as_app_menu"},
    {"menu:set_as_window_menu"}, {"menu:set_as_help_menu"}, {"menu:set_as_windows_menu"}, {"menu:text"},
    {"menu:set_text"}, {"menu:is_enabled"}, {"menu:set_enabled"}, {"menu:set_accelerator"}, {"menu:is_checked"},
    {"menu:set_checked"}, {"menu:set_icon"},
    // paths (8)
    {"path:resolve_directory"}, {"path:resolve"}, {"path:normalize"}, {"path:join"}, {"path:dirname"},
    {"path:extname"}, {"path:basename"}, {"path:is_absolute"},
    // process (1)
    {"process:restart"},
    // resources (1)
    {"resources:close"},
    // open with the system handler (1)
    {"opener:open"},
    // tray (11)
    {"tray:new"}, {"tray:get_by_id"}, {"tray:remove_by_id"}, {"tray:set_icon"}, {"tray:set_menu"},
    {"tray:set_tooltip"}, {"tray:set_title"}, {"tray:set_visible"}, {"tray:set_temp_directory"},
    {"tray:set_icon_template"}, {"tray:set_menu_on_left_click"},
    // updater (4)
    {"updater:check"}, {"updater:download"}, {"updater:install"}, {"updater:download_and_install"},
    // web views (4)
    {"webview:list"}, {"webview:position"}, {"webview:size"}, {"webview:toggle_devtools"},
    // windows (29)
    {"window:list"}, {"window:scale_factor"}, {"window:inner_position"}, {"window:outer_position"},
    {"window:inner_size"}, {"window:outer_size"}, {"window:is_fullscreen"}, {"window:is_minimized"},
    {"window:is_maximized"}, {"window:is_focused"}, {"window:is_decorated"}, {"window:is_resizable"},
    {"window:is_maximizable"}, {"window:is_minimizable"}, {"window:is_closable"}, {"window:is_visible"},
    {"window:is_enabled"}, {"window:title"}, {"window:current_monitor"}, {"window:primary_monitor"},
    {"window:monitor_from_point"}, {"window:available_monitors"}, {"window:cursor_position"}, {"window:theme"},
    {"window:is_always_on_top"}, {"window:close"}, {"window:destroy"}, {"window:set_title"},
    {"window:toggle_maximize"},
};

// The updater's key: the base64 of a minisign public key file. Updates are
// never downloaded on Linux; the key is carried for the configuration's shape.
constexpr std::string_view kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkQ1RkIwMzk0REVGQzUwQQpSV1FLeGU5Tk9iQmZiZGVEdy9ReGxyYTRm"
    "eWNiM29razJZbk1MdVkxcWkrVXEzM3lNcjc0U0w3Two=";

WindowIcon make_window_icon() {
    // A soft amber glow on a transparent square.
    WindowIcon icon;
    icon.rgba.resize(static_cast<std::size_t>(icon.width) * icon.height * 4);
    for (std::uint32_t y = 0; y < icon.height; ++y) {
        for (std::uint32_t x = 0; x < icon.width; ++x) {
            const double dx = (x + 0.5) / 16.0 - 1.0, dy = (y + 0.5) / 16.0 - 1.0;
            const double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            std::uint8_t* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
            p[0] = 255;
            p[1] = static_cast<std::uint8_t>(120 + 120 * glow);
            p[2] = static_cast<std::uint8_t>(40 + 150 * glow * glow);
            p[3] = static_cast<std::uint8_t>(255 * std::min(1.0, glow * 1.6));
        }
    }
    return icon;
}

}  // namespace

std::span<const Permission> permission_table() { return kPermissions; }

util::Status check_permission(std::string_view command, std::string_view window_label, bool own_origin) {
    auto it = std::find_if(std::begin(kPermissions), std::end(kPermissions),
                           [&](const Permission& p) { return p.command == command; });
    if (it == std::end(kPermissions)) return util::Err(fmt::format("{} not allowed: not in the permission table", command));
    if (it->window != window_label)
        return util::Err(fmt::format("{} not allowed on window \"{}\"", command, window_label));
    if (it->own_origin_only && !own_origin)
        return util::Err(fmt::format("{} not allowed for a page of another origin", command));
    return util::Ok();
}

ApplicationConfig application_config() {
    ApplicationConfig c;
    c.product_name = std::string(kProductName);
    c.version = std::string(kAppVersion);
    c.identifier = std::string(kBundleIdentifier);

    WindowConfig w;
    w.label = std::string(kMainWindowLabel);
    w.url = "index.html";
    w.title = std::string(kProductName);
    w.width = 1280;
    w.height = 800;
    w.min_width = 960;
    w.min_height = 600;
    w.file_drop_handled_by_shell = false;
    c.windows.push_back(w);

    c.front_end_dist = "../build";
    c.dev_url = "http://localhost:5173";
    c.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                      "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};
    c.bundle.minimum_system_version = "10.13";
    c.plugins = {"open-with-system-handler", "file-dialogs", "updater", "process", "deep-link"};
    c.deep_link_schemes = {std::string(kDeepLinkScheme)};
    c.updater.endpoints = {
        "https://updates.glowmere.invalid/api/v1/updates/headless-shell/{{target}}/{{arch}}/{{current_version}}"};
    c.updater.public_key = std::string(kUpdaterPublicKey);
    c.updater.windows_install_mode = "passive";
    return c;
}

ApplicationContext build_application_context(EmbeddedFiles files) {
    return ApplicationContext{
        application_config(),
        std::move(files),
        make_window_icon(),
        PackageInfo{std::string(kProductName), 1, 0, 13, "Glowmere", "LED control application with Art-Net support",
                    "glowmere-studio"},
        permission_table(),
    };
}

std::array<std::uint8_t, 2> version_major_minor(std::string_view version) {
    std::array<std::uint64_t, 2> parts{0, 0};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 2 && start <= version.size(); ++i) {
        const std::size_t dot = std::min(version.find('.', start), version.size());
        std::from_chars(version.data() + start, version.data() + dot, parts[i]);
        start = dot + 1;
    }
    return {static_cast<std::uint8_t>(parts[0] & 0xff), static_cast<std::uint8_t>(parts[1] & 0xff)};
}

}  // namespace glowmere::app
