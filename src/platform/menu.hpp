#pragma once

// The native menu as a model: a menu bar of titled submenus holding the
// application's own items, the shell's predefined items and separators. The
// headless shell keeps the installed menu and lets the bridge "click" items.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace glowmere::platform {

// The shell's standard items; the system carries them out itself.
enum class PredefinedItem {
    Separator,
    Services,
    Hide,
    HideOthers,
    ShowAll,
    Quit,
    CloseWindow,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Minimize,
    Maximize,
    Fullscreen,
};

// The id a predefined item is clicked by ("copy", "select_all", ...) and its
// default label ("Copy", "Select All", ...).
std::string_view predefined_item_id(PredefinedItem item);
std::string_view predefined_item_label(PredefinedItem item);

struct MenuItem {
    std::string id;  // own items: the application's id; predefined: predefined_item_id
    std::string label;
    std::optional<std::string> accelerator;    // "CmdOrCtrl+S"
    std::optional<PredefinedItem> predefined;  // none: one of the application's own items
    bool enabled = true;

    static MenuItem own(std::string id, std::string label, std::optional<std::string> accelerator = std::nullopt);
    static MenuItem standard(PredefinedItem item);
    bool is_own() const { return !predefined.has_value(); }
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

struct MenuBar {
    std::vector<Submenu> submenus;

    // The item with this id (separators have none), or nullptr.
    const MenuItem* find(std::string_view id) const;
};

// What building a menu checks: every own item has a non-empty id that no
// other item uses, and every submenu a title.
util::Status validate_menu(const MenuBar& menu);

}  // namespace glowmere::platform
