// The program's own options, and the settings lines its usage shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_options.hpp"
#include "project/settings_json.hpp"
#include "support/data_home.hpp"

using namespace glowmere::app;

TEST(ProgramOptions, KnownOptionsAnywhereAndTheFirstUnknownOne) {
    struct Case {
        std::vector<std::string> args;
        bool stdio, quiet, help, version;
        std::optional<std::string> unknown;
    };
    const std::vector<Case> cases = {
        {{"glowmere"}, false, false, false, false, std::nullopt},
        {{"--stdio"}, false, false, false, false, std::nullopt},  // the program path is skipped
        {{"glowmere", "show.glowmere", "--stdio", "--quiet"}, true, true, false, false, std::nullopt},
        {{"glowmere", "-h"}, false, false, true, false, std::nullopt},
        {{"glowmere", "--help", "--version"}, false, false, true, true, std::nullopt},
        {{"glowmere", "glowmere://open", "--bogus", "-x"}, false, false, false, false, "--bogus"},
        {{"glowmere", "--stdio=1"}, false, false, false, false, "--stdio=1"},
        {{"glowmere", "-"}, false, false, false, false, "-"},
    };
    for (const auto& c : cases) {
        const ProgramOptions options = parse_program_options(c.args);
        // Labels a failure with the case's last argument; back() needs the list to be non-empty,
        // so a new case must hold at least the program path.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(options.stdio, c.stdio);
        EXPECT_EQ(options.quiet, c.quiet);
        EXPECT_EQ(options.help, c.help);
        EXPECT_EQ(options.version, c.version);
        EXPECT_EQ(options.unknown, c.unknown);
    }
}

// Feeds the snippets shown in the usage text to the real settings parsers, so a renamed key or a
// changed format fails here before the help misleads a user.
TEST(ProgramOptions, TheUsageExamplesSwitchTheirDoorOn) {
    auto rest = glowmere::project::deserialize_control_config(kRestOnExample);
    ASSERT_TRUE(rest) << rest.error();
    EXPECT_TRUE(rest->rest.enabled);
    EXPECT_EQ(rest->rest.port, 9848);
    auto osc = glowmere::project::deserialize_control_config(kOscOnExample);
    ASSERT_TRUE(osc) << osc.error();
    EXPECT_TRUE(osc->osc.enabled);
    EXPECT_EQ(osc->osc.port, 9000);
    auto mcp = glowmere::project::deserialize_mcp_config(kMcpOnExample);
    ASSERT_TRUE(mcp) << mcp.error();
    EXPECT_TRUE(mcp->enabled);
    EXPECT_EQ(mcp->port, 9847);
}

TEST(ProgramOptions, UsageNamesTheDataDirectoryAndLogFileAsResolved) {
    // Set up before the usage text is built, because the text shows the paths in force at that
    // moment.
    glowmere::testing::DataHome home;
    const std::string usage = usage_text();
    // The leading spaces and the closing newline are part of the search, so the column layout is
    // checked and nothing may follow the path.
    EXPECT_NE(usage.find("  data directory   " + home.dir().string() + "\n"), std::string::npos) << usage;
    EXPECT_NE(usage.find("  log file         " + (home.dir() / "app.log").string() + "\n"), std::string::npos);
    EXPECT_EQ(unknown_option_text("--x"), "unknown option: --x\n" + usage);
    EXPECT_EQ(version_text(), "Glowmere Studio 1.0.13\n");
}
