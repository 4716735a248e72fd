/*
 * Describes the menu bar as data, hands it to the shell and passes clicks on the application's own
 * items to the front end. The item ids tie the parts together: build_app_menu assigns them,
 * handle_menu_event checks them against kOwnMenuItemIds, and the front end receives them as the
 * event's payload.
 */
#include "app/native_menu.hpp"

#include <algorithm>
#include <string>

#include "app/app_event_names.hpp"
#include "json/writer.hpp"

namespace glowmere::app {

using platform::MenuItem;
using platform::PredefinedItem;

// An own item added here needs its id in kOwnMenuItemIds as well, or its clicks are dropped
// without a message.
platform::MenuBar build_app_menu(std::string_view product_name) {
    const std::string product(product_name);
    const auto sep = [] { return MenuItem::standard(PredefinedItem::Separator); };
    platform::MenuBar bar;
    bar.submenus.push_back(
        {product,
         {MenuItem::own("info_oeffnen", "About " + product), sep(), MenuItem::standard(PredefinedItem::Services), sep(),
          MenuItem::standard(PredefinedItem::Hide), MenuItem::standard(PredefinedItem::HideOthers),
          MenuItem::standard(PredefinedItem::ShowAll), sep(), MenuItem::standard(PredefinedItem::Quit)}});
    bar.submenus.push_back({"File",
                            {MenuItem::own("projekt_neu", "New Project", "CmdOrCtrl+N"),
                             MenuItem::own("projekt_oeffnen", "Open...", "CmdOrCtrl+O"), sep(),
                             MenuItem::own("projekt_speichern", "Save", "CmdOrCtrl+S"),
                             MenuItem::own("projekt_speichern_unter", "Save As...", "CmdOrCtrl+Shift+S"), sep(),
                             MenuItem::standard(PredefinedItem::CloseWindow)}});
    bar.submenus.push_back(
        {"Edit",
         {MenuItem::standard(PredefinedItem::Undo), MenuItem::standard(PredefinedItem::Redo), sep(),
          MenuItem::standard(PredefinedItem::Cut), MenuItem::standard(PredefinedItem::Copy),
          MenuItem::standard(PredefinedItem::Paste), MenuItem::standard(PredefinedItem::SelectAll)}});
    bar.submenus.push_back({"Window",
                            {MenuItem::standard(PredefinedItem::Minimize), MenuItem::standard(PredefinedItem::Maximize),
                             sep(), MenuItem::standard(PredefinedItem::Fullscreen)}});
    bar.submenus.push_back({"Help",
                            {MenuItem::own("hilfe_oeffnen", product + " Help", "CmdOrCtrl+?"), sep(),
                             MenuItem::own("log_anzeigen", "View Logs")}});
    return bar;
}

void handle_menu_event(platform::Shell& shell, std::string_view item_id) {
    if (std::find(kOwnMenuItemIds.begin(), kOwnMenuItemIds.end(), item_id) == kOwnMenuItemIds.end()) return;
    std::string payload;
    // The payload must be JSON text, so the id is sent with its quotes, as "projekt_neu" and not
    // as a bare word.
    json::append_quoted(payload, item_id);
    shell.emit_event(events::kMenuAction, std::move(payload));
}

util::Status install_app_menu(platform::HeadlessShell& shell, platform::MenuBar menu) {
    // When the menu cannot be set, the error goes back to the caller and no click handler is
    // registered.
    if (auto installed = shell.set_menu(std::move(menu)); !installed) return installed;
    // The handler keeps a reference to the shell, so it must not be called after the shell is
    // gone.
    shell.on_menu_event([&shell](std::string_view id) { handle_menu_event(shell, id); });
    return util::Ok();
}

}  // namespace glowmere::app
