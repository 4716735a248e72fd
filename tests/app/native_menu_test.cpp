/*
 * Follows the application menu from construction to click. One test compares the submenu titles
 * and own items that build_app_menu produces, one checks which clicked ids reach the shell as
 * events, and one shows that a repeated id is turned down by validation as well as by
 * installation.
 */
#include <gtest/gtest.h>

#include "app/native_menu.hpp"
#include "support/recording_shell.hpp"

using namespace glowmere;
using platform::PredefinedItem;

TEST(NativeMenu, FiveSubmenusWithTheOwnItemsInPlace) {
    platform::MenuBar bar = app::build_app_menu("Glowmere Studio");
    std::vector<std::string> titles;
    for (const auto& s : bar.submenus) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Glowmere Studio", "File", "Edit", "Window", "Help"}));

    struct Own {
        const char* id;
        const char* label;
        std::optional<std::string> accelerator;
    };
    const Own own[] = {
        {"projekt_neu", "New Project", "CmdOrCtrl+N"},
        {"projekt_oeffnen", "Open...", "CmdOrCtrl+O"},
        {"projekt_speichern", "Save", "CmdOrCtrl+S"},
        {"projekt_speichern_unter", "Save As...", "CmdOrCtrl+Shift+S"},
        {"info_oeffnen", "About Glowmere Studio", std::nullopt},
        {"hilfe_oeffnen", "Glowmere Studio Help", "CmdOrCtrl+?"},
        {"log_anzeigen", "View Logs", std::nullopt},
    };
    for (const Own& o : own) {
        const platform::MenuItem* item = bar.find(o.id);
        // Fatal, because the checks below dereference the item.
        ASSERT_NE(item, nullptr) << o.id;
        EXPECT_TRUE(item->is_own());
        EXPECT_EQ(item->label, o.label);
        EXPECT_EQ(item->accelerator, o.accelerator) << o.id;
    }
    EXPECT_EQ(app::build_app_menu("Other").find("info_oeffnen")->label, "About Other");

    const auto& edit = bar.submenus[2].items;
    ASSERT_EQ(edit.size(), 7u);
    EXPECT_EQ(edit[2].predefined, PredefinedItem::Separator);
    EXPECT_EQ(edit[4].predefined, PredefinedItem::Copy);
    EXPECT_TRUE(platform::validate_menu(bar).ok());
}

TEST(NativeMenu, OnlyOwnItemsAreForwarded) {
    glowmere::testing::RecordingShell shell;
    // Matching is exact and case-sensitive: the predefined names, the capitalised Projekt_neu and
    // the empty id raise no event, so two of the six ids get through, in the order sent.
    for (const char* id : {"projekt_speichern_unter", "copy", "quit", "Projekt_neu", "log_anzeigen", ""})
        app::handle_menu_event(shell, id);
    auto events = shell.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "menu-action");
    // The payload is a JSON document, so the id arrives with its quotes.
    EXPECT_EQ(events[0].payload_json, "\"projekt_speichern_unter\"");
    EXPECT_EQ(events[1].payload_json, "\"log_anzeigen\"");
}

TEST(NativeMenu, AMenuThatCannotBeBuiltIsRefused) {
    platform::MenuBar bar = app::build_app_menu("Glowmere Studio");
    // build_app_menu has already placed an item with this id, so adding it to another list makes
    // it a duplicate within the bar.
    bar.submenus[1].items.push_back(platform::MenuItem::own("projekt_neu", "Again"));
    EXPECT_EQ(platform::validate_menu(bar).error(), "duplicate menu item id `projekt_neu`");
    platform::HeadlessShell shell;
    EXPECT_FALSE(app::install_app_menu(shell, bar).ok());
    // A refused menu leaves the shell with no menu at all, not with a partly built one.
    EXPECT_FALSE(shell.menu().has_value());
}
