/*
 * Tests the rules that turn a settings request into the configuration to be stored, without
 * touching files. An MCP update is applied to a stored configuration and yields either a complete
 * new one or an error, while control settings are merged with the stored hash. New passwords and
 * tokens are kept as salt and digest in hex, joined by a colon, and are checked through
 * verify_token_hash.
 */
#include "project/settings_update.hpp"

#include <gtest/gtest.h>

#include "project/token_hash.hpp"

namespace project = glowmere::project;
namespace json = glowmere::json;

namespace {

// A hash in stored form: 16 hex digits of salt, a colon and 64 digits of digest.
constexpr const char* kStoredHash = "0001020304050607:e3ae2f7264b20e1732e6ce88aad496d7bc0ab7c4760552f396827d96f9d0993a";

project::McpConfig stored() { return project::McpConfig{true, 9847, kStoredHash}; }

}  // namespace

TEST(McpStatus, IsWrittenWithItsFourMembersInOrder) {
    // The status tells whether a password is set, which follows from the hash being non-empty, and
    // does not include the hash.
    EXPECT_EQ(json::to_json_text(project::mcp_status_of(stored()), json::Layout::Compact),
              R"({"enabled":true,"port":9847,"password_set":true,"url":"http://127.0.0.1:9847/mcp"})");
    EXPECT_EQ(json::to_json_text(project::mcp_status_of(project::McpConfig{false, 65535, ""}), json::Layout::Compact),
              R"({"enabled":false,"port":65535,"password_set":false,"url":"http://127.0.0.1:65535/mcp"})");
}

TEST(McpUpdate, ChangesOnlyWhatIsGiven) {
    struct Case {
        project::McpUpdate update;
        project::McpConfig after;
    };
    // Values are in the order enabled, port, password. The last row shows that an empty password
    // removes the stored hash, while nullopt keeps it. Port 1024 is the lowest accepted value.
    const Case cases[] = {
        {{}, stored()},
        {{false, std::nullopt, std::nullopt}, {false, 9847, kStoredHash}},
        {{std::nullopt, 1024, std::nullopt}, {true, 1024, kStoredHash}},
        {{std::nullopt, 65535, std::nullopt}, {true, 65535, kStoredHash}},
        {{std::nullopt, std::nullopt, ""}, {true, 9847, ""}},
    };
    for (const auto& c : cases) {
        auto next = project::apply_mcp_update(stored(), c.update);
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(*next, c.after);
    }
}

TEST(McpUpdate, ANewPasswordIsStoredHashedWithAnEightByteSalt) {
    auto next = project::apply_mcp_update(stored(), {std::nullopt, std::nullopt, " pass wort "});
    ASSERT_TRUE(next.ok());
    // 8 salt bytes give 16 hex digits, then a colon and 64 digits for a 32-byte digest: 16 + 1 +
    // 64 = 81.
    EXPECT_EQ(next->password_hash.size(), 81u);
    EXPECT_EQ(next->password_hash.find(':'), 16u);
    // Spaces belong to the password; the trimmed text must not match.
    EXPECT_TRUE(project::verify_token_hash(next->password_hash, " pass wort "));
    EXPECT_FALSE(project::verify_token_hash(next->password_hash, "pass wort"));
}

TEST(McpUpdate, APortBelow1024RefusesTheWholeUpdate) {
    for (std::uint16_t port : {std::uint16_t{0}, std::uint16_t{80}, std::uint16_t{1023}}) {
        // The other two fields are valid, but the result is an error and no configuration, so
        // nothing is applied in part.
        auto next = project::apply_mcp_update(stored(), {false, port, "neu"});
        ASSERT_FALSE(next.ok());
        EXPECT_EQ(next.error().kind, project::McpUpdateError::Kind::PortBelowMinimum);
    }
}

TEST(ControlSettings, AMergeKeepsTheStoredRestHashUnlessANewOneIsGiven) {
    project::ControlConfig incoming;
    // An empty hash in the incoming settings means that none was given, and the merge then fills
    // in the stored one.
    incoming.rest = {true, 9000, "0.0.0.0", ""};
    incoming.osc = {true, 9001, "127.0.0.2"};
    auto merged = project::merge_control_settings(incoming, kStoredHash);
    EXPECT_EQ(merged.rest, (project::RestConfig{true, 9000, "0.0.0.0", kStoredHash}));
    EXPECT_EQ(merged.osc, incoming.osc);

    incoming.rest.password_hash = "ab:cd";
    EXPECT_EQ(project::merge_control_settings(incoming, kStoredHash).rest.password_hash, "ab:cd");
    incoming.rest.password_hash.clear();
    // With nothing stored either, the hash stays empty.
    EXPECT_EQ(project::merge_control_settings(incoming, "").rest.password_hash, "");
}

TEST(ControlSettings, RestTokenHashHasASixteenByteSaltOrIsEmpty) {
    // An empty token is not hashed; the empty result stands for no token.
    auto none = project::rest_token_hash("");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, "");
    auto hash = project::rest_token_hash("tok");
    ASSERT_TRUE(hash.ok());
    // The salt is twice as long as for the MCP password: 32 + 1 + 64 = 97.
    EXPECT_EQ(hash->size(), 97u);
    EXPECT_EQ(hash->find(':'), 32u);
    EXPECT_TRUE(project::verify_token_hash(*hash, "tok"));
}
