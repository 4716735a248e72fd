/*
 * Checks the application's identity constants, the index page among the built-in files, and
 * version parsing.
 */
#include <gtest/gtest.h>

#include "app/app_config.hpp"

using namespace glowmere::app;

TEST(AppConfig, IdentityAndFiles) {
    EXPECT_EQ(kProductName, "Glowmere Studio");
    EXPECT_EQ(kAppVersion, "1.0.13");
    EXPECT_EQ(kBundleIdentifier, "com.harlo.glowmerestudio");
    ApplicationContext ctx = build_application_context(EmbeddedFiles::builtin());
    EXPECT_TRUE(ctx.files.contains("/index.html"));
    EXPECT_EQ(version_major_minor("1.0.13"), (std::array<std::uint8_t, 2>{1, 0}));
    // 258 does not fit in a byte; the expected 2 is 258 - 256.
    EXPECT_EQ(version_major_minor("258.7.1"), (std::array<std::uint8_t, 2>{2, 7}));
}
