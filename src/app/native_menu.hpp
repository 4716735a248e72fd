#pragma once

// The application menu: five submenus of predefined items and the
// application's seven own items. Clicking an own item sends its id to the
// front end as "menu-action"; predefined items are the system's.

#include <array>
#include <string_view>

#include "platform/headless_shell.hpp"
#include "platform/menu.hpp"
#include "util/result.hpp"

namespace glowmere::app {

inline constexpr std::array<std::string_view, 7> kOwnMenuItemIds = {
    "projekt_neu",  "projekt_oeffnen", "projekt_speichern", "projekt_speichern_unter",
    "info_oeffnen", "hilfe_oeffnen",   "log_anzeigen",
};

// The menu bar; the first submenu and the About label carry `product_name`.
platform::MenuBar build_app_menu(std::string_view product_name);

// Emits "menu-action" with the id for the application's own items only.
void handle_menu_event(platform::Shell& shell, std::string_view item_id);

// Installs `menu` as the application menu and registers handle_menu_event.
util::Status install_app_menu(platform::HeadlessShell& shell, platform::MenuBar menu);

}  // namespace glowmere::app
