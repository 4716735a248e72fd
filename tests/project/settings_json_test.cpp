/*
 * Checks how the control and MCP settings are turned into JSON and back, and how they are stored
 * on disk. Defaults are compared byte for byte with golden files; the reader is tested with
 * objects, positional arrays and faulty input, including the column of each error. The update form
 * differs from the configurations in that its fields may be absent. The last test adds file
 * permissions and the survival of the old files when writing fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/settings_json.hpp"
#include "project/settings_store.hpp"
#include "store_test_support.hpp"

namespace gp = glowmere::project;
namespace gt = glowmere::test;

namespace {

using gt::error_of;
using gt::golden;

// The mask removes the file type and keeps the permission bits. The struct starts zeroed, so a
// missing file gives mode 0 and fails the comparison.
mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(SettingsJson, DefaultFilesByteForByte) {
    EXPECT_EQ(gp::serialize_control_config({}), golden("control_default.json"));
    EXPECT_EQ(gp::serialize_mcp_config({}), golden("mcp_default.json"));
    EXPECT_EQ(gp::deserialize_control_config(golden("control_default.json")).value(), gp::ControlConfig{});
    EXPECT_EQ(gp::deserialize_mcp_config(golden("mcp_default.json")).value(), gp::McpConfig{});
}

TEST(SettingsJson, ControlConfigReading) {
    // Both sections may be absent and then take their defaults.
    EXPECT_EQ(gp::deserialize_control_config("{}").value(), gp::ControlConfig{});
    auto rest_only = gp::deserialize_control_config(R"({"rest":{"enabled":true,"port":8080},"cues":[1,2]})");
    ASSERT_TRUE(rest_only.ok());
    EXPECT_EQ(rest_only->rest, (gp::RestConfig{true, 8080, "127.0.0.1", ""}));
    EXPECT_EQ(rest_only->osc, gp::OscConfig{});
    EXPECT_EQ(gp::serialize_control_config(*rest_only).find("cues"), std::string::npos);

    // Arrays are read by position: rest first, then osc. The osc array stops after the port, so
    // its bind address takes the default.
    auto arrays = gp::deserialize_control_config(R"([[true,1,"0.0.0.0","s:h"],[false,2]])");
    ASSERT_TRUE(arrays.ok());
    EXPECT_EQ(arrays->rest.password_hash, "s:h");
    EXPECT_EQ(arrays->osc, (gp::OscConfig{false, 2, "127.0.0.1"}));

    // Required fields are reported in order: with nothing given it is enabled, and once that is
    // there it is port.
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"rest":{}})")),
              "missing field `enabled` at line 1 column 10");
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"rest":{"enabled":true}})")),
              "missing field `port` at line 1 column 24");
    // A port is a 16-bit number, so the highest value is 65535 and 70000 is refused at its last
    // digit, column 35.
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"osc":{"enabled":true,"port":70000}})")),
              "invalid value: integer `70000`, expected u16 at line 1 column 35");
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"osc":{"enabled":true,"port":null}})")),
              "invalid type: null, expected u16 at line 1 column 34");
    // Null does not stand for an absent field here: leaving out bind gives the default, but a null
    // is an error.
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"rest":{"enabled":true,"port":1,"bind":null}})")),
              "invalid type: null, expected a string at line 1 column 44");
    // Length 1 is too short because the port, the second element, has no default.
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"rest":[true]})")),
              "invalid length 1, expected struct RestConfig with 4 elements at line 1 column 14");
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"osc":[true]})")),
              "invalid length 1, expected struct OscConfig with 3 elements at line 1 column 13");
    EXPECT_EQ(error_of(gp::deserialize_control_config(R"({"rest":null})")),
              "invalid type: null, expected struct RestConfig at line 1 column 12");
    // The empty array is itself accepted as a configuration; the error concerns the x after it, at
    // column 3.
    EXPECT_EQ(error_of(gp::deserialize_control_config("[]x")), "trailing characters at line 1 column 3");
}

TEST(SettingsJson, McpConfigAndUpdate) {
    EXPECT_EQ(error_of(gp::deserialize_mcp_config(R"({"enabled":true})")), "missing field `port` at line 1 column 16");
    EXPECT_EQ(error_of(gp::deserialize_mcp_config(R"({"enabled":true,"port":70000})")),
              "invalid value: integer `70000`, expected u16 at line 1 column 28");
    EXPECT_EQ(error_of(gp::deserialize_mcp_config(R"([true])")),
              "invalid length 1, expected struct McpConfig with 3 elements at line 1 column 6");
    EXPECT_EQ(error_of(gp::deserialize_mcp_config("5")),
              "invalid type: integer `5`, expected struct McpConfig at line 1 column 1");

    // In an update an absent field and a null mean the same: leave the stored value alone.
    EXPECT_EQ(gp::deserialize_mcp_update("{}").value(), gp::McpUpdate{});
    EXPECT_EQ(gp::deserialize_mcp_update(R"({"password":null,"enabled":null,"port":null,"x":1})").value(),
              gp::McpUpdate{});
    // An empty password is a given value, different from no password field. Code that applies the
    // update relies on this difference.
    auto set = gp::deserialize_mcp_update(R"({"password":"","port":80,"enabled":true})").value();
    EXPECT_EQ(set, (gp::McpUpdate{true, 80, ""}));
    EXPECT_EQ(gp::deserialize_mcp_update(R"([false,null,"pw"])").value(), (gp::McpUpdate{false, std::nullopt, "pw"}));
    // As an array, an update needs its three elements; a value that is not to change must be
    // written as null, as in the line above.
    EXPECT_EQ(error_of(gp::deserialize_mcp_update(R"([true,1])")),
              "invalid length 2, expected struct McpUpdate with 3 elements at line 1 column 8");
    EXPECT_EQ(error_of(gp::deserialize_mcp_update(R"({"port":65536})")),
              "invalid value: integer `65536`, expected u16 at line 1 column 13");
    // Refused at the end of the second key, column 25, before its value is read.
    EXPECT_EQ(error_of(gp::deserialize_mcp_update(R"({"enabled":true,"enabled":false})")),
              "duplicate field `enabled` at line 1 column 25");
    EXPECT_EQ(error_of(gp::deserialize_mcp_update("null")),
              "invalid type: null, expected struct McpUpdate at line 1 column 4");
}

TEST(SettingsStore, FilesAreWrittenPrivatelyAndFailuresKeepTheOldFile) {
    gt::TempDataHome home;
    // The save functions are given this directory, so it is put in place before they write.
    std::filesystem::create_directories(home.app_dir());
    gp::ControlConfig control;
    // Differs from the default, so the later comparisons can tell the stored file from one
    // overwritten with defaults.
    control.rest.password_hash = "00:11";
    ASSERT_TRUE(gp::save_control_config(home.app_dir(), control).ok());
    ASSERT_TRUE(gp::save_mcp_config(home.app_dir(), {}).ok());
    // Either file can hold a password hash, so reading and writing are limited to the owner.
    EXPECT_EQ(mode_of(home.file("control.json")), 0600u);
    EXPECT_EQ(mode_of(home.file("mcp.json")), 0600u);
    EXPECT_EQ(gt::read_file(home.file("mcp.json")), golden("mcp_default.json"));
    EXPECT_EQ(gp::deserialize_control_config(gt::read_file(home.file("control.json"))).value(), control);

    {
        gt::SimulatedFullDisk full;
        // Tries to replace the stored settings with different ones; a partial or completed write
        // would show in the comparisons after this block.
        auto control_result = gp::save_control_config(home.app_dir(), {});
        EXPECT_EQ(control_result.ok() ? "" : control_result.error(), "Failed to save control config: File too large");
        auto mcp = gp::save_mcp_config(home.app_dir(), gp::McpConfig{true, 9999, ""});
        EXPECT_EQ(mcp.ok() ? "" : mcp.error(), "Failed to save MCP config: File too large");
    }
    EXPECT_EQ(gp::deserialize_control_config(gt::read_file(home.file("control.json"))).value(), control);
    EXPECT_EQ(gt::read_file(home.file("mcp.json")), golden("mcp_default.json"));
}
