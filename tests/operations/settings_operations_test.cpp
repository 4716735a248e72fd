// The MCP and remote-control settings: a change is written before the shared
// record takes it, a refused or failed change leaves both as they were, and
// an empty incoming REST hash keeps the stored token.

#include "operations/settings_operations.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/data_home.hpp"

namespace operations = glowmere::operations;
namespace project = glowmere::project;
using operations::ErrorKind;

namespace {

// Called after DataHome in each test, so that settings files land in the test's own folder.
std::shared_ptr<operations::Services> services() { return operations::make_services({}); }

}  // namespace

TEST(McpSettings, APortBelow1024IsRefusedAndNothingChanges) {
    glowmere::testing::DataHome home;
    auto s = services();
    const auto before = *operations::mcp_status(*s);
    // 1023 is the last refused port; the next test has 1024 accepted.
    for (std::uint16_t port : {0, 80, 1023}) {
        project::McpUpdate update;
        update.port = port;
        auto refused = operations::update_mcp_settings(*s, update);
        ASSERT_FALSE(refused) << port;
        EXPECT_EQ(refused.error().kind, ErrorKind::PortOutOfRange);
    }
    EXPECT_EQ(*operations::mcp_status(*s), before);
    // No file at all shows that the range is checked before anything is written.
    EXPECT_FALSE(std::filesystem::exists(home.dir() / "mcp.json"));
}

TEST(McpSettings, AnAcceptedChangeIsWrittenAndTaken) {
    glowmere::testing::DataHome home;
    auto s = services();
    project::McpUpdate update;
    update.enabled = true;
    update.port = 1024;
    update.password = "secret";
    auto status = operations::update_mcp_settings(*s, update);
    ASSERT_TRUE(status);
    // The address is built from the new port, and the password does not appear in the status.
    EXPECT_EQ(*status, (project::McpStatus{true, 1024, true, "http://127.0.0.1:1024/mcp"}));
    EXPECT_EQ(*operations::mcp_status(*s), *status);
    EXPECT_TRUE(std::filesystem::exists(home.dir() / "mcp.json"));
}

TEST(McpSettings, AFailedWriteLeavesTheRecord) {
    glowmere::testing::DataHome home;
    std::filesystem::create_directory(home.dir() / "mcp.json");  // nothing can be renamed over a folder
    auto s = services();
    const auto before = *operations::mcp_status(*s);
    project::McpUpdate update;
    // A port within the range, so the refusal can only come from the write.
    update.port = 4000;
    auto failed = operations::update_mcp_settings(*s, update);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Refused);
    // The record still has its old values, which holds only if it is changed after a successful
    // write.
    EXPECT_EQ(*operations::mcp_status(*s), before);
}

TEST(ControlSettings, AnEmptyIncomingHashKeepsTheTokenAndTheEmptyTokenRemovesIt) {
    glowmere::testing::DataHome home;
    auto s = services();
    ASSERT_TRUE(operations::set_rest_token(*s, "token"));
    const auto stored = operations::control_settings(*s)->rest.password_hash;
    // Without this the later comparison would prove nothing, as two empty hashes are equal too.
    ASSERT_FALSE(stored.empty());

    // The hash is left empty, as from a caller that does not know it. Enabled and port are taken
    // over, while the stored hash stays.
    project::ControlConfig incoming;
    incoming.rest.enabled = true;
    incoming.rest.port = 9999;
    ASSERT_TRUE(operations::update_control_settings(*s, incoming));
    const auto after = *operations::control_settings(*s);
    EXPECT_TRUE(after.rest.enabled);
    EXPECT_EQ(after.rest.port, 9999);
    EXPECT_EQ(after.rest.password_hash, stored);

    // An empty token is an explicit removal, unlike the empty hash above, which means no change.
    ASSERT_TRUE(operations::set_rest_token(*s, ""));
    EXPECT_TRUE(operations::control_settings(*s)->rest.password_hash.empty());
}

TEST(SettingsOperations, APoisonedStateRefusesBeforeTheRecord) {
    glowmere::testing::DataHome home;
    auto s = services();
    // Set by hand, without a failing store. Reading and writing operations alike must report it,
    // even though the records themselves are intact.
    s->poison->store(true);
    EXPECT_EQ(operations::mcp_status(*s).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::control_settings(*s).error().kind, ErrorKind::StatePoisoned);
    EXPECT_EQ(operations::set_rest_token(*s, "x").error().kind, ErrorKind::StatePoisoned);
}
