#include <gtest/gtest.h>

#include <set>

#include "app/app_config.hpp"

using namespace glowmere::app;

TEST(AppConfig, IdentityWindowAndPlugIns) {
    const ApplicationConfig c = application_config();
    EXPECT_EQ(c.product_name, "Glowmere Studio");
    EXPECT_EQ(c.version, "1.0.13");
    EXPECT_EQ(c.identifier, "com.harlo.glowmerestudio");
    ASSERT_EQ(c.windows.size(), 1u);
    const WindowConfig& w = c.windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Glowmere Studio");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1280.0, 800.0));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(960.0, 600.0));
    EXPECT_FALSE(w.file_drop_handled_by_shell);
    EXPECT_FALSE(c.security.content_security_policy.has_value());
    EXPECT_EQ(c.plugins, (std::vector<std::string>{"open-with-system-handler", "file-dialogs", "updater", "process",
                                                   "deep-link"}));
    EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"glowmere"});
    ASSERT_EQ(c.updater.endpoints.size(), 1u);
    EXPECT_NE(c.updater.endpoints[0].find("/api/v1/updates/"), std::string::npos);
    EXPECT_TRUE(c.updater.endpoints[0].ends_with("/{{target}}/{{arch}}/{{current_version}}"));
    EXPECT_EQ(c.updater.public_key.size(), 152u);
    EXPECT_EQ(c.updater.windows_install_mode, "passive");
}

TEST(AppConfig, ContextCarriesPackageIconAndFiles) {
    ApplicationContext ctx = build_application_context(EmbeddedFiles::builtin());
    EXPECT_EQ(ctx.package.name, "Glowmere Studio");
    EXPECT_EQ(std::tie(ctx.package.major, ctx.package.minor, ctx.package.patch), std::make_tuple(1u, 0u, 13u));
    EXPECT_EQ(ctx.package.description, "LED control application with Art-Net support");
    EXPECT_EQ(ctx.package.crate_name, "glowmere-studio");
    EXPECT_EQ(ctx.default_window_icon.rgba.size(), 4096u);
    EXPECT_TRUE(ctx.files.contains("/index.html"));
    EXPECT_EQ(version_major_minor("1.0.13"), (std::array<std::uint8_t, 2>{1, 0}));
    EXPECT_EQ(version_major_minor("258.7.1"), (std::array<std::uint8_t, 2>{2, 7}));
}

TEST(Permissions, OneHundredEntriesAllForTheMainWindowOfTheOwnOrigin) {
    auto table = permission_table();
    EXPECT_EQ(table.size(), 100u);
    std::set<std::string_view> names;
    std::map<std::string_view, int> per_plugin;
    for (const Permission& p : table) {
        names.insert(p.command);
        per_plugin[p.command.substr(0, p.command.find(':'))]++;
        EXPECT_EQ(p.window, "main");
        EXPECT_TRUE(p.own_origin_only);
    }
    EXPECT_EQ(names.size(), 100u) << "duplicate entries";
    EXPECT_EQ(per_plugin, (std::map<std::string_view, int>{{"app", 7}, {"dialog", 3}, {"event", 4}, {"image", 5},
                                                           {"menu", 22}, {"path", 8}, {"process", 1},
                                                           {"resources", 1}, {"opener", 1}, {"tray", 11},
                                                           {"updater", 4}, {"webview", 4}, {"window", 29}}));
}

TEST(Permissions, LookUps) {
    struct Case {
        const char* command;
        const char* window;
        bool own_origin;
        bool allowed;
    };
    const Case cases[] = {
        {"window:close", "main", true, true},
        {"dialog:open", "main", true, true},
        {"updater:check", "main", true, true},
        {"process:restart", "main", true, true},
        {"window:close", "main", false, false},     // another origin calls nothing
        {"window:close", "settings", true, false},  // only the window "main"
        {"deep-link:get_current", "main", true, false},
        {"dialog:message", "main", true, false},
        {"process:exit", "main", true, false},
        {"window:set_size", "main", true, false},
        {"Window:close", "main", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_permission(c.command, c.window, c.own_origin).ok(), c.allowed) << c.command << " " << c.window;
    EXPECT_EQ(check_permission("process:exit", "main", true).error(), "process:exit not allowed: not in the permission table");
}
