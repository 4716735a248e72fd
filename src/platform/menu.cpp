/*
 * Keeps the ids and labels of the predefined items in one table and builds, finds and checks menu
 * entries. MenuItem::standard() copies the table's text into the item, so find() compares ids
 * without asking which kind an item is. The kind matters to validate_menu(), which looks only at
 * own items and stops at the first problem.
 */
#include "platform/menu.hpp"

#include <set>

#include <fmt/format.h>

namespace glowmere::platform {
namespace {

struct PredefinedInfo {
    std::string_view id;
    std::string_view label;
};

// The views point at string literals and so stay valid for the whole run. With no default case, a
// compiler can warn about an enumerator that is not listed; the last return covers values outside
// the enum.
PredefinedInfo info(PredefinedItem item) {
    switch (item) {
        case PredefinedItem::Separator: return {"", ""};
        case PredefinedItem::Services: return {"services", "Services"};
        case PredefinedItem::Hide: return {"hide", "Hide"};
        case PredefinedItem::HideOthers: return {"hide_others", "Hide Others"};
        case PredefinedItem::ShowAll: return {"show_all", "Show All"};
        case PredefinedItem::Quit: return {"quit", "Quit"};
        case PredefinedItem::CloseWindow: return {"close_window", "Close Window"};
        case PredefinedItem::Undo: return {"undo", "Undo"};
        case PredefinedItem::Redo: return {"redo", "Redo"};
        case PredefinedItem::Cut: return {"cut", "Cut"};
        case PredefinedItem::Copy: return {"copy", "Copy"};
        case PredefinedItem::Paste: return {"paste", "Paste"};
        case PredefinedItem::SelectAll: return {"select_all", "Select All"};
        case PredefinedItem::Minimize: return {"minimize", "Minimize"};
        case PredefinedItem::Maximize: return {"maximize", "Maximize"};
        case PredefinedItem::Fullscreen: return {"fullscreen", "Fullscreen"};
    }
    return {"", ""};
}

}  // namespace

std::string_view predefined_item_id(PredefinedItem item) { return info(item).id; }
std::string_view predefined_item_label(PredefinedItem item) { return info(item).label; }

// Leaves `predefined` empty, which is what makes is_own() true.
MenuItem MenuItem::own(std::string id, std::string label, std::optional<std::string> accelerator) {
    MenuItem item;
    item.id = std::move(id);
    item.label = std::move(label);
    item.accelerator = std::move(accelerator);
    return item;
}

MenuItem MenuItem::standard(PredefinedItem kind) {
    MenuItem item;
    item.id = std::string(predefined_item_id(kind));
    item.label = std::string(predefined_item_label(kind));
    item.predefined = kind;
    return item;
}

// The pointer leads into this menu's vectors and holds only until they change or the menu is
// destroyed.
const MenuItem* MenuBar::find(std::string_view id) const {
    // Separators carry an empty id, so without this check an empty search would return the first
    // of them.
    if (id.empty()) return nullptr;
    for (const auto& submenu : submenus)
        for (const auto& item : submenu.items)
            if (item.id == id) return &item;
    return nullptr;
}

util::Status validate_menu(const MenuBar& menu) {
    // One set serves the whole bar, so two own items called "open" clash even in different
    // submenus.
    std::set<std::string, std::less<>> own_ids;
    for (const auto& submenu : menu.submenus) {
        if (submenu.title.empty()) return util::Err(std::string("a submenu needs a title"));
        for (const auto& item : submenu.items) {
            // Predefined items are skipped, so a menu may hold several separators.
            if (!item.is_own()) continue;
            if (item.id.empty()) return util::Err(fmt::format("menu item `{}` has an empty id", item.label));
            if (!own_ids.insert(item.id).second) return util::Err(fmt::format("duplicate menu item id `{}`", item.id));
        }
    }
    return util::Ok();
}

}  // namespace glowmere::platform
