// The start-up block's lines, and what --quiet leaves of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup_block.hpp"

using namespace glowmere::app;
using glowmere::project::SettingsFileOutcome;
using State = SettingsFileOutcome::State;

// The second argument is either the directory or the reason there is none. The log file line
// follows from it: app.log inside the directory, or a plain none, with the reason given just once.
// The returned text has no final newline.
TEST(StartupBlock, HeaderNamesTheDataDirectoryAndLogFileOrWhyThereAreNone) {
    EXPECT_EQ(block_header_lines("1.0.13", std::filesystem::path("/home/ada/.local/share/app")),
              "Glowmere Studio 1.0.13\n"
              "  data directory   /home/ada/.local/share/app\n"
              "  log file         /home/ada/.local/share/app/app.log");
    EXPECT_EQ(block_header_lines("1.0.13", glowmere::util::Err("no home directory found")),
              "Glowmere Studio 1.0.13\n"
              "  data directory   none (no home directory found)\n"
              "  log file         none");
}

TEST(StartupBlock, DoorLinesSayWhereWhyOrWhichFileSwitchesItOn) {
    const std::filesystem::path control = "/d/control.json";
    struct Case {
        std::string line;
        std::string expected;
    };
    // Labels are padded so that the text after them starts in one column: REST takes 13 spaces and
    // Art-Net node 5, 17 characters either way. An IPv6 host gets brackets in the URL. For a door
    // that is off, a missing file and a readable one give the same hint, an outcome without a path
    // gives no hint, and a broken file gives its reason.
    const std::vector<Case> cases = {
        {door_listening_line(Door::Rest, http_url("127.0.0.1", 9848, "/api")),
         "  REST             listening on http://127.0.0.1:9848/api"},
        {door_listening_line(Door::Mcp, http_url("::1", 9847, "/mcp")),
         "  MCP              listening on http://[::1]:9847/mcp"},
        {door_listening_line(Door::Osc, udp_address("127.0.0.1", 9000)),
         "  OSC              listening on 127.0.0.1:9000 (UDP)"},
        {door_listening_line(Door::ArtNet, udp_address("0.0.0.0", 6454)),
         "  Art-Net node     listening on 0.0.0.0:6454 (UDP)"},
        {door_failed_line(Door::Rest, "cannot bind 127.0.0.1:9848: Address already in use"),
         "  REST             not listening: cannot bind 127.0.0.1:9848: Address already in use"},
        {door_off_line(Door::Osc, {control, State::Missing, {}}),
         "  OSC              off (switch on in /d/control.json)"},
        {door_off_line(Door::Rest, {control, State::Read, {}}),
         "  REST             off (switch on in /d/control.json)"},
        {door_off_line(Door::Rest, {}), "  REST             off"},
        {door_off_line(Door::Rest, {control, State::Invalid, "trailing characters at line 1 column 4"}),
         "  REST             off: /d/control.json is invalid (trailing characters at line 1 column 4), defaults used"},
        {door_off_line(Door::Mcp, {"/d/mcp.json", State::Unreadable, "Permission denied"}),
         "  MCP              off: /d/mcp.json could not be read (Permission denied), defaults used"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// Replays one start-up twice, loud and quiet, with the same calls. REST must explain itself with
// the control file and MCP with its own file.
TEST(StartupBlock, EachDoorTakesTheFileOfItsSettingsAndQuietKeepsOnlyBrokenFiles) {
    for (const bool quiet : {false, true}) {
        std::vector<std::string> written;
        // Each line is copied into a string, as the view need not stay valid after the call.
        StartupBlock block([&](std::string_view line) { written.emplace_back(line); }, quiet);
        block.header("1.0.13", std::filesystem::path("/d"));
        // Reading settings writes nothing by itself. The outcome is remembered and used when a
        // door of that file is reported as off, so it has to be recorded first.
        block.settings_read(SettingsFile::Control, {"/d/control.json", State::Invalid, "EOF while parsing"});
        block.settings_read(SettingsFile::Mcp, {"/d/mcp.json", State::Missing, {}});
        block.listening(Door::ArtNet, udp_address("0.0.0.0", 6454));
        block.off(Door::Mcp);
        block.off(Door::Rest);
        block.failed(Door::Osc, "cannot bind");

        const std::string broken =
            "  REST             off: /d/control.json is invalid (EOF while parsing), defaults used\n";
        std::vector<std::string> expected;
        if (quiet) {
            // Quiet drops the header, the listening line, the ordinary off line and even the
            // failed OSC bind; the invalid control file is all that remains.
            expected = {broken};
        } else {
            // The three header lines arrive as a single write, and each write ends with a newline.
            // The order is that of the calls above.
            expected = {block_header_lines("1.0.13", std::filesystem::path("/d")) + "\n",
                        "  Art-Net node     listening on 0.0.0.0:6454 (UDP)\n",
                        "  MCP              off (switch on in /d/mcp.json)\n", broken,
                        "  OSC              not listening: cannot bind\n"};
        }
        EXPECT_EQ(written, expected) << (quiet ? "quiet" : "");
    }
    // Without a place to write, nothing happens.
    StartupBlock silent(nullptr, false);
    // Passes if the call simply returns, since there is no output to compare.
    silent.off(Door::Rest);
}
