// The MCP and remote-control settings commands: the status, the exact file
// layouts with private modes, stored hashes that verify, and refusals and
// failed writes that leave both the record and the file as they were.

#include <sys/stat.h>

#include "command_harness.hpp"
#include "project/store_test_support.hpp"
#include "project/token_hash.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using glowmere::testing::CommandHarness;
using nlohmann::json;
namespace project = glowmere::project;

namespace {

// Runs the settings commands against a temporary data home and compares up to three places: the
// returned text, the record in memory behind a poisonable lock, and the JSON file on disk. Each
// test gets a fresh fixture and starts from the defaults, but the calls inside a test build on one
// another, so their order matters: a hash stored by one call is compared again after later ones.
// Failures come from bad input, a simulated full disk and poisoned locks.
constexpr const char* kDefaultStatus =
    R"({"enabled":false,"port":9847,"password_set":false,"url":"http://127.0.0.1:9847/mcp"})";

class SettingsCommands : public ::testing::Test {
protected:
    // The body runs after both members are built; create_directories accepts a directory that
    // already exists.
    SettingsCommands() { std::filesystem::create_directories(home_.app_dir()); }

    std::string mcp_file() const { return glowmere::test::read_file(home_.file("mcp.json")); }
    std::string control_file() const { return glowmere::test::read_file(home_.file("control.json")); }
    // Keeps only the nine permission bits, so 0600 means read and write for the owner alone. The
    // struct starts zeroed: if stat fails, the result is 0 and a comparison with 0600 fails.
    static unsigned mode_of(const std::filesystem::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }
    // Returns a copy made while the temporary lock handle is alive, so the test no longer holds
    // the lock when it calls the next command.
    project::McpConfig mcp_record() { return *h_.services().mcp_config->lock_ignoring_poison(); }
    project::ControlConfig control_record() { return *h_.services().control_config->lock_ignoring_poison(); }

    // Poisons the record by throwing while `locked` is in scope: unwinding destroys it before the
    // handler swallows the exception. The exception must leave the scope of the lock; catching it
    // further inside would release the lock normally.
    template <class Config>
    static void poison(const std::shared_ptr<glowmere::util::PoisonableMutex<Config>>& record) {
        try {
            auto locked = record->lock();
            throw std::runtime_error("failure while locked");
        } catch (const std::runtime_error&) {
        }
    }

    // Declared before the harness, so it is built first and destroyed last, and the harness lives
    // entirely within the temporary data home.
    glowmere::test::TempDataHome home_;
    CommandHarness h_;
};

}  // namespace

TEST_F(SettingsCommands, McpStatusAndUpdates) {
    EXPECT_EQ(h_.call("mcp_get_status").json, kDefaultStatus);
    // Asking for the status answers from the defaults and must not create the file.
    EXPECT_FALSE(std::filesystem::exists(home_.file("mcp.json")));

    // Has to exist before the first update, because the log lines of both updates are looked up in
    // it.
    glowmere::log::ScopedCapture capture;
    // 1024 is the lowest port accepted, and the unknown key `other` is ignored: it appears neither
    // in the answer nor in the file.
    auto updated = h_.call("mcp_update_settings", R"({"update":{"enabled":true,"port":1024,"other":1}})");
    ASSERT_TRUE(updated.ok) << updated.json;
    EXPECT_EQ(updated.json, R"({"enabled":true,"port":1024,"password_set":false,"url":"http://127.0.0.1:1024/mcp"})");
    EXPECT_EQ(mcp_file(), "{\n  \"enabled\": true,\n  \"port\": 1024,\n  \"password_hash\": \"\"\n}");
    EXPECT_EQ(mode_of(home_.file("mcp.json")), 0600u);
    EXPECT_TRUE(capture.sink().contains("MCP settings updated (enabled=true, port=1024, password=none)"));

    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{"port":65535,"password":" geheim "}})").ok);
    const auto record = mcp_record();
    EXPECT_EQ(record.port, 65535);
    // 81 characters with the first colon at index 16 leave 16 before it and 64 after it (16 + 1 +
    // 64).
    EXPECT_EQ(record.password_hash.size(), 81u);
    EXPECT_EQ(record.password_hash.find(':'), 16u);
    // The surrounding spaces belong to the password, so the hash must verify against the untrimmed
    // text.
    EXPECT_TRUE(project::verify_token_hash(record.password_hash, " geheim "));
    EXPECT_EQ(mcp_file(),
              "{\n  \"enabled\": true,\n  \"port\": 65535,\n  \"password_hash\": \"" + record.password_hash + "\"\n}");
    EXPECT_EQ(mcp_file().find("geheim"), std::string::npos);
    EXPECT_TRUE(capture.sink().contains("MCP settings updated (enabled=true, port=65535, password=set)"));
    EXPECT_EQ(h_.call("mcp_get_status").value()["password_set"], true);

    // A null password leaves the hash; an empty one removes it.
    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{"password":null}})").ok);
    EXPECT_EQ(mcp_record().password_hash, record.password_hash);
    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{"password":""}})").ok);
    EXPECT_EQ(mcp_record().password_hash, "");
    EXPECT_EQ(mcp_file(), "{\n  \"enabled\": true,\n  \"port\": 65535,\n  \"password_hash\": \"\"\n}");

    // An empty update changes nothing but still writes the file.
    std::filesystem::remove(home_.file("mcp.json"));
    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{}})").ok);
    EXPECT_TRUE(std::filesystem::exists(home_.file("mcp.json")));
    // One past 65535, the highest port, which was accepted above.
    EXPECT_FALSE(h_.call("mcp_update_settings", R"({"update":{"port":65536}})").ok);
}

// The refused updates carry a valid switch and password beside the bad port, so a command that
// applied fields one by one before checking the port would be caught. 1023 lies just below the
// limit.
TEST_F(SettingsCommands, ARefusedMcpUpdateChangesNothing) {
    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{"port":9000}})").ok);
    const std::string before = mcp_file();
    for (int port : {1023, 80, 0}) {
        auto refused = h_.call("mcp_update_settings",
                               json{{"update", {{"enabled", true}, {"port", port}, {"password", "p"}}}}.dump());
        EXPECT_EQ(refused.text(), "Port must be between 1024 and 65535");
    }
    // Neither the enabled switch nor the password of the refused update stayed.
    EXPECT_EQ(h_.call("mcp_get_status").json,
              R"({"enabled":false,"port":9000,"password_set":false,"url":"http://127.0.0.1:9000/mcp"})");
    EXPECT_EQ(mcp_file(), before);
}

TEST_F(SettingsCommands, AFailedWriteKeepsRecordAndFile) {
    ASSERT_TRUE(h_.call("mcp_update_settings", R"({"update":{"port":9000}})").ok);
    ASSERT_TRUE(h_.call("control_set_rest_token", R"({"token":"alt"})").ok);
    const std::string mcp_before = mcp_file(), control_before = control_file();
    // This record contains a hash, so it is copied for the later comparison instead of being
    // spelled out like the MCP record.
    const auto control_record_before = control_record();
    {
        // Limited to this block, so the simulation is over before the records and files are
        // compared. The failed writes report EFBIG, whose system text is "File too large".
        glowmere::test::SimulatedFullDisk full;
        EXPECT_EQ(h_.call("mcp_update_settings", R"({"update":{"enabled":true,"password":"neu"}})").text(),
                  "Failed to save MCP config: File too large");
        EXPECT_EQ(h_.call("control_set_rest_token", R"({"token":"neu"})").text(),
                  "Failed to save control config: File too large");
        EXPECT_EQ(
            h_.call("control_update_settings", R"({"settingsJson":"{\"rest\":{\"enabled\":true,\"port\":1}}"})").text(),
            "Failed to save control config: File too large");
    }
    // Had the record been changed before the write and not restored, it would show enabled as true
    // and a hash for the new password here.
    EXPECT_EQ(mcp_record(), (project::McpConfig{false, 9000, ""}));
    EXPECT_EQ(control_record(), control_record_before);
    EXPECT_TRUE(project::verify_token_hash(control_record().rest.password_hash, "alt"));
    EXPECT_EQ(mcp_file(), mcp_before);
    EXPECT_EQ(control_file(), control_before);
}

TEST_F(SettingsCommands, ControlSettingsAndTheRestToken) {
    EXPECT_EQ(
        h_.call("control_get_settings").text(),
        R"({"rest":{"enabled":false,"port":9848,"bind":"127.0.0.1","password_hash":""},"osc":{"enabled":false,"port":9000,"bind":"127.0.0.1"}})");

    ASSERT_EQ(h_.call("control_set_rest_token", R"({"token":"tok en"})").json, "null");
    const std::string hash = control_record().rest.password_hash;
    // Longer than the MCP hash: 32 characters before the colon and 64 after it (32 + 1 + 64 = 97).
    // The same verify function accepts both lengths.
    EXPECT_EQ(hash.size(), 97u);
    EXPECT_EQ(hash.find(':'), 32u);
    EXPECT_TRUE(project::verify_token_hash(hash, "tok en"));
    EXPECT_EQ(control_file(),
              "{\n  \"rest\": {\n    \"enabled\": false,\n    \"port\": 9848,\n    \"bind\": \"127.0.0.1\",\n"
              "    \"password_hash\": \"" +
                  hash +
                  "\"\n  },\n  \"osc\": {\n    \"enabled\": false,\n"
                  "    \"port\": 9000,\n    \"bind\": \"127.0.0.1\"\n  }\n}");
    EXPECT_EQ(mode_of(home_.file("control.json")), 0600u);
    EXPECT_NE(h_.call("control_get_settings").text().find(hash), std::string::npos);

    // A settings save without a hash keeps the token (it never opens the API).
    ASSERT_EQ(
        h_.call(
              "control_update_settings",
              R"({"settingsJson":"{\"rest\":{\"enabled\":true,\"port\":9900,\"bind\":\"0.0.0.0\"},\"osc\":{\"enabled\":true,\"port\":9001},\"cues\":[]}"})")
            .json,
        "null");
    EXPECT_EQ(control_record(), (project::ControlConfig{{true, 9900, "0.0.0.0", hash}, {true, 9001, "127.0.0.1"}}));
    EXPECT_EQ(control_file().find("cues"), std::string::npos);
    // A save replaces the settings rather than merging them: the empty object puts the REST port
    // back from 9900 to 9848 and switches OSC off. Only the hash survives.
    ASSERT_TRUE(h_.call("control_update_settings", R"({"settingsJson":"{}"})").ok);
    EXPECT_EQ(control_record(), (project::ControlConfig{{false, 9848, "127.0.0.1", hash}, {}}));
    // An explicitly empty hash counts the same as a missing one. Port 1 is accepted here, although
    // the MCP command refuses ports below 1024.
    ASSERT_TRUE(h_.call("control_update_settings",
                        R"({"settingsJson":"{\"rest\":{\"enabled\":true,\"port\":1,\"password_hash\":\"\"}}"})")
                    .ok);
    EXPECT_EQ(control_record().rest.password_hash, hash);

    // A bad text changes nothing.
    const std::string before = control_file();
    // A whole section may be absent, as the empty object above shows, but a REST section that is
    // present must name its port.
    auto refused = h_.call("control_update_settings", R"({"settingsJson":"{\"rest\":{\"enabled\":false}}"})");
    EXPECT_EQ(refused.text().rfind("Control-Settings-JSON ungueltig: missing field `port`", 0), 0u) << refused.json;
    EXPECT_EQ(control_file(), before);
    EXPECT_EQ(control_record().rest.port, 1);

    // The token command is the one way to remove the token.
    ASSERT_TRUE(h_.call("control_set_rest_token", R"({"token":""})").ok);
    // An empty token is stored as an empty hash, not as the hash of an empty text.
    EXPECT_EQ(control_record().rest.password_hash, "");
    EXPECT_NE(control_file().find("\"password_hash\": \"\""), std::string::npos);
}

// First only the two config locks are poisoned, which gives each command group its own prefix; the
// state lock still works at that point.
TEST_F(SettingsCommands, PoisonedLocksHaveTheirGroupsPrefixes) {
    poison(h_.services().mcp_config);
    poison(h_.services().control_config);
    const std::string poisoned = "poisoned lock: another task failed inside";
    EXPECT_EQ(h_.call("mcp_get_status").text(), "MCP config locked: " + poisoned);
    EXPECT_EQ(h_.call("mcp_update_settings", R"({"update":{}})").text(), "MCP config locked: " + poisoned);
    EXPECT_EQ(h_.call("control_get_settings").text(), "Config-Lock fehlgeschlagen: " + poisoned);
    EXPECT_EQ(h_.call("control_set_rest_token", R"({"token":""})").text(), "Config-Lock fehlgeschlagen: " + poisoned);

    // Now the state and the config locks are poisoned together, and the answers name the state
    // lock: the commands take it before the config lock.
    h_.poison_state();
    EXPECT_EQ(h_.call("mcp_get_status").text(), "AppState locked: " + poisoned);
    EXPECT_EQ(h_.call("control_get_settings").text(), "Lock fehlgeschlagen: " + poisoned);
    EXPECT_EQ(h_.call("control_update_settings", R"({"settingsJson":"{}"})").text(),
              "Lock fehlgeschlagen: " + poisoned);
    // Neither file existed at the start, so their absence shows that no refused command wrote to
    // disk.
    EXPECT_FALSE(std::filesystem::exists(home_.file("mcp.json")));
    EXPECT_FALSE(std::filesystem::exists(home_.file("control.json")));
}
