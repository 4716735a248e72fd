// Set-up through the real program: the log lines in their order, settings
// files, and the command-line hand-over of a project file and a deep link.

#include <sstream>

#include "bridge_test_support.hpp"

using glowmere::test::BridgeProcess;
using nlohmann::json;

namespace {

// The log's lines without their timestamps.
std::vector<std::string> log_lines_without_time(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto close = line.find("] ");
        lines.push_back(close == std::string::npos ? line : line.substr(close + 2));
    }
    return lines;
}

std::size_t index_of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return i;
    return lines.size();
}

}  // namespace

TEST(Setup, WritesItsLogLinesInTheSetUpOrder) {
    BridgeProcess p;
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    const auto lines = log_lines_without_time(p.read_app_log());
    const std::vector<std::string> ordered = {
        "[INFO] [app] === Glowmere Studio session started ===",
        "[INFO] [glowmere_studio_lib] Glowmere Studio started",
        "[INFO] [control] REST control API disabled via settings, not starting",
        "[INFO] [control] OSC control server disabled via settings, not starting",
    };
    std::size_t previous = 0;
    for (const auto& expected : ordered) {
        std::size_t at = index_of(lines, expected);
        ASSERT_LT(at, lines.size()) << "missing: " << expected << "\nin:\n" << p.read_app_log();
        EXPECT_GE(at, previous) << expected;
        previous = at;
    }
    // The MCP task runs beside the control part of the start-up task.
    EXPECT_LT(index_of(lines, "[INFO] [mcp] MCP server disabled via settings, not starting"), lines.size());
    // Linux has no App Nap: the power-assertion step logs nothing.
    EXPECT_EQ(p.read_app_log().find("App Nap"), std::string::npos) << p.read_app_log();
    // The log starts with an empty line before the session line.
    EXPECT_EQ(p.read_app_log().substr(0, 2), "\n[");
}

TEST(Setup, BrokenSettingsFilesGiveTheDefaultsWithAWarningAndAnEnabledRestServerStarts) {
    BridgeProcess::Options options;
    options.before_start = [](const std::filesystem::path& dir) {
        glowmere::test::write_file(dir / "mcp.json", "{\"enabled\": true}");
        glowmere::test::write_file(
            dir / "control.json", R"({"rest": {"enabled": true, "port": 0}, "osc": {"enabled": false, "port": 9000}})");
    };
    BridgeProcess q(options);
    ASSERT_TRUE(glowmere::test::wait_for_startup(q));
    const std::string log = q.read_app_log();
    EXPECT_NE(log.find("[WARN] [config] MCP config invalid, using defaults: missing field `port` at line 1 column 17"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[INFO] [mcp] MCP server disabled via settings, not starting"), std::string::npos);
    // The REST part alone is read whole; port 0 lets the system pick one.
    EXPECT_TRUE(glowmere::test::wait_for_log(q, "[INFO] [rest] REST control API started on http://127.0.0.1:0/api"))
        << q.read_app_log();
    EXPECT_EQ(q.read_app_log().find("REST control API disabled via settings"), std::string::npos);
}

TEST(Handover, AnExistingProjectFileArgumentIsHandedOutOnceThenNull) {
    BridgeProcess scratch;
    const auto folder = scratch.data_home() / "shows";
    glowmere::test::write_file(folder / "Show.GLOWMERE", "{}");
    const std::string missing = (folder / "Missing.glowmere").string();
    const std::string existing = (folder / "Show.GLOWMERE").string();

    BridgeProcess::Options options;
    options.arguments = {missing, "GLOWMERE://not-a-link", existing, "glowmere://open?show=1", "glowmere://second"};
    BridgeProcess p(options);
    EXPECT_EQ(p.call("take_pending_open_file")["ok"], existing);
    EXPECT_EQ(p.call("take_pending_open_file")["ok"], nullptr);
    EXPECT_EQ(p.call("take_pending_deep_link")["ok"], "glowmere://open?show=1");
    EXPECT_EQ(p.call("take_pending_deep_link")["ok"], nullptr);
}

TEST(Handover, NothingIsPendingWithoutArguments) {
    BridgeProcess p;
    EXPECT_EQ(p.call("take_pending_open_file"), (json{{"id", 1}, {"ok", nullptr}}));
    EXPECT_EQ(p.call("take_pending_deep_link")["ok"], nullptr);
}
