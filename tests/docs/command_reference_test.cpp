// The command reference is written from the doors' own tables: every
// command is described, and any change to a command, tool, route, address or
// argument changes the text (so the checked-in file's test catches it).

#include <gtest/gtest.h>

#include <functional>

#include "docs/command_reference.hpp"

using namespace glowmere;
using docs::ReferenceTables;

namespace {

TEST(CommandReferenceTest, EveryCommandHasAGroupALineAndAnAnswer) {
    const ReferenceTables tables = docs::program_reference_tables();
    // The exact number is pinned, so adding or removing a command means changing it here as well.
    EXPECT_EQ(tables.commands.size(), 103u);
    for (const auto& command : tables.commands) {
        // The command's name is printed with each failure, and EXPECT lets the loop go on, so one
        // run lists all the commands that lack something.
        EXPECT_FALSE(command.group.empty()) << command.name;
        EXPECT_FALSE(command.summary.empty()) << command.name << ": give it a d.about() line";
        EXPECT_FALSE(command.summary.ends_with(".")) << command.name;
    }
}

TEST(CommandReferenceTest, ACommandsSectionListsItsArgumentsModeAndAnswer) {
    const std::string text = docs::command_reference_markdown(docs::program_reference_tables());
    // The backticks belong to the search text, so a command whose name merely begins with
    // export_tpm2 does not match.
    const auto at = text.find("#### `export_tpm2`");
    ASSERT_NE(at, std::string::npos);
    // The search for the next heading starts one character on, where only three # signs of this
    // heading are left, so it cannot find itself. For the last command it returns npos, and substr
    // then cuts at the end of the text.
    const std::string section = text.substr(at, text.find("####", at + 1) - at);
    EXPECT_NE(section.find("**Mode:** async. **Answer:** object: the export summary."), std::string::npos) << section;
    EXPECT_NE(section.find("| argument | type | optional |\n|---|---|---|\n"
                           "| `sequenceJson` | JSON text (string) | no |\n"
                           "| `path` | string | no |\n"
                           "| `framerate` | u32 | no |\n"
                           "| `deviceId` | string | no |\n"
                           "| `variant` | string | no |\n"),
              std::string::npos)
        << section;
}

TEST(CommandReferenceTest, EveryChangeToATableChangesTheText) {
    const ReferenceTables program = docs::program_reference_tables();
    const std::string unchanged = docs::command_reference_markdown(program);
    // The rows rely on the real tables. The first command needs an argument, one that is neither a
    // u8 nor optional yet, and must not be async already. Tools 1 and 2 need different schemas,
    // and the last route must not have "GET" as its methods or "v" as its query. A table that no
    // longer meets this makes its row change nothing, or reach into an empty list.
    const std::pair<std::string_view, std::function<void(ReferenceTables&)>> changes[] = {
        {"command added", [](ReferenceTables& t) { t.commands.push_back(t.commands.back()); }},
        {"command removed", [](ReferenceTables& t) { t.commands.pop_back(); }},
        {"command renamed", [](ReferenceTables& t) { t.commands.front().name += "x"; }},
        {"argument added",
         [](ReferenceTables& t) {
             // The new argument goes last in the first command's list, so the text must change
             // even though the existing arguments stay as they were.
             t.commands.front().args.push_back({"extra", "u8", true, false, {}});
         }},
        {"argument removed", [](ReferenceTables& t) { t.commands.front().args.clear(); }},
        {"argument type changed", [](ReferenceTables& t) { t.commands.front().args.front().type = "u8"; }},
        {"argument made optional", [](ReferenceTables& t) { t.commands.front().args.front().optional = true; }},
        {"mode changed", [](ReferenceTables& t) { t.commands.front().mode = commands::CommandMode::Async; }},
        {"answer changed", [](ReferenceTables& t) { t.commands.front().answer = commands::Answer::number("n"); }},
        {"shell request removed", [](ReferenceTables& t) { t.shell_requests.pop_back(); }},
        {"shell request members changed", [](ReferenceTables& t) { t.shell_requests.front().arguments = "`x`"; }},
        {"tool removed", [](ReferenceTables& t) { t.tools.pop_back(); }},
        {"tool parameters changed",
         [](ReferenceTables& t) { std::swap(t.tools[1].input_schema, t.tools[2].input_schema); }},
        {"route removed", [](ReferenceTables& t) { t.rest_routes.pop_back(); }},
        {"route query changed", [](ReferenceTables& t) { t.rest_routes.back().query = "v"; }},
        {"route method changed", [](ReferenceTables& t) { t.rest_routes.back().methods = "GET"; }},
        {"address removed", [](ReferenceTables& t) { t.osc_addresses.pop_back(); }},
        {"address argument changed", [](ReferenceTables& t) { t.osc_addresses.front().argument = "int32"; }},
    };
    for (const auto& [what, change] : changes) {
        // Each row works on a fresh copy, so the changes do not add up and their order does not
        // matter. The text is compared with the one made from the untouched tables.
        ReferenceTables changed = program;
        change(changed);
        EXPECT_NE(docs::command_reference_markdown(changed), unchanged) << what;
    }
}

}  // namespace
