// The program as a user at a terminal meets it: its options, the start-up
// block and the WARN and ERROR lines on standard error, and a standard error
// that nobody reads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/e2e/bridge_test_support.hpp"
#include "support/http_client.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

using glowmere::test::BridgeProcess;
using glowmere::testing::run_program;
using glowmere::testing::TempDir;

namespace {

const std::string kAppDirName = "com.harlo.glowmerestudio";

// The program with the given environment changes (through env(1), so the
// test's own environment stays as it is) and arguments.
glowmere::testing::ProgramResult run_glowmere(const std::vector<std::string>& environment,
                                              const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(GLOWMERE_BINARY);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_program(argv, std::chrono::seconds(30));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The line of `text` that starts with `prefix`, or "" when there is none.
std::string line_starting(const std::string& text, const std::string& prefix) {
    for (const auto& line : lines_of(text))
        if (line.starts_with(prefix)) return line;
    return "";
}

// The start-up block's door lines, once every door has settled.
std::string read_whole_block(BridgeProcess& p) {
    for (const char* door : {"\n  Art-Net node ", "\n  MCP ", "\n  REST ", "\n  OSC "}) p.read_stderr_until(door);
    return p.read_stderr_until("\n  OSC ");
}

// A TCP listener on a loopback port the system picked, held for the test.
class HeldTcpPort {
public:
    HeldTcpPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot hold a port");
        port_ = ntohs(address.sin_port);
    }
    ~HeldTcpPort() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

}  // namespace

TEST(ProgramOptions, HelpPrintsTheUsageWithThisUsersFilesAndExitsZero) {
    const TempDir home("glowmere-home");
    const std::string app_dir = (home.path() / ".local/share" / kAppDirName).string();
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        // XDG_DATA_HOME empty: the data directory is under HOME.
        auto result = run_glowmere({"XDG_DATA_HOME=", "HOME=" + home.path().string()}, {option});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with("Usage: glowmere [--stdio] [--quiet]")) << result.out;
        for (const std::string& expected :
             {std::string("--stdio"), std::string("--quiet"), std::string("--version"),
              "  data directory   " + app_dir + "\n", "  log file         " + app_dir + "/app.log\n",
              std::string("control.json"), std::string("mcp.json"),
              std::string(R"(REST: {"rest": {"enabled": true, "port": 9848}})"),
              std::string(R"(OSC:  {"osc": {"enabled": true, "port": 9000}})"),
              std::string(R"(MCP:  {"enabled": true, "port": 9847})"), std::string("README.md"),
              std::string("docs/commands.md")})
            EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\nin:\n" << result.out;
    }
    // Nothing was started: no data directory, no log.
    EXPECT_FALSE(std::filesystem::exists(app_dir));

    // XDG_DATA_HOME, when absolute, is where the data directory lives.
    const TempDir data("glowmere-xdg");
    auto result = run_glowmere({"XDG_DATA_HOME=" + data.path().string()}, {"--help"});
    EXPECT_NE(result.out.find("  log file         " + (data.path() / kAppDirName / "app.log").string() + "\n"),
              std::string::npos)
        << result.out;
}

TEST(ProgramOptions, VersionPrintsTheVersionAndExitsZero) {
    auto result = run_glowmere({}, {"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Glowmere Studio 1.0.13\n");
    EXPECT_EQ(result.err, "");
}

TEST(ProgramOptions, AnUnknownOptionIsNamedWithTheUsageOnStandardErrorAndExitsTwo) {
    const TempDir data("glowmere-xdg");
    const std::vector<std::vector<std::string>> cases = {{"--bogus"}, {"--stdio", "-x"}, {"--Help"}, {"-"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.back());
        auto result = run_glowmere({"XDG_DATA_HOME=" + data.path().string()}, arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("unknown option: " + arguments.back() + "\nUsage: glowmere ")) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(data.path() / kAppDirName)) << "the program did not start";
}

TEST(StartupBlock, FreshHomeWithRestOnTellsWhereEachDoorIsAndTheUrlAnswers) {
    const TempDir home("glowmere-home");
    const auto app_dir = home.path() / ".local/share" / kAppDirName;
    glowmere::test::write_file(app_dir / "control.json", R"({"rest": {"enabled": true, "port": 0}})");
    BridgeProcess::Options options;
    options.environment = {{"XDG_DATA_HOME", ""}, {"HOME", home.path().string()}};
    BridgeProcess p(options);
    const std::string block = read_whole_block(p);

    const auto lines = lines_of(block);
    ASSERT_GE(lines.size(), 7u) << block;
    EXPECT_EQ(lines[0], "Glowmere Studio 1.0.13");
    EXPECT_EQ(lines[1], "  data directory   " + app_dir.string());
    EXPECT_EQ(lines[2], "  log file         " + (app_dir / "app.log").string());
    EXPECT_EQ(line_starting(block, "  MCP "),
              "  MCP              off (switch on in " + (app_dir / "mcp.json").string() + ")");
    EXPECT_EQ(line_starting(block, "  OSC "),
              "  OSC              off (switch on in " + (app_dir / "control.json").string() + ")");
    // Port 6454 may be held by another program; either way the line says so.
    const std::string artnet = line_starting(block, "  Art-Net node ");
    EXPECT_TRUE(artnet == "  Art-Net node     listening on 0.0.0.0:6454 (UDP)" ||
                artnet.starts_with("  Art-Net node     not listening: "))
        << artnet;

    // The REST line names the port the system picked, and it answers there.
    const std::string rest = line_starting(block, "  REST ");
    const std::string prefix = "  REST             listening on http://127.0.0.1:";
    ASSERT_TRUE(rest.starts_with(prefix) && rest.ends_with("/api")) << rest;
    const int port = std::stoi(rest.substr(prefix.size()));
    glowmere::testing::RawHttpClient client(static_cast<std::uint16_t>(port));
    client.send_request("GET", "/api/status");
    auto answer = client.read_answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);

    // Standard output stays the bridge's.
    EXPECT_EQ(p.call("greet", {{"name", "Ada"}})["ok"], "Hallo, Ada! Willkommen bei Glowmere Studio.");
    EXPECT_EQ(p.close_and_wait(), 0);
}

TEST(StartupBlock, APortInUseIsShownOnStandardErrorWithTheReason) {
    HeldTcpPort held;
    const std::string port = std::to_string(held.port());
    BridgeProcess::Options options;
    options.before_start = [&](const std::filesystem::path& dir) {
        glowmere::test::write_file(dir / "control.json", R"({"rest": {"enabled": true, "port": )" + port + "}}");
    };
    BridgeProcess p(options);
    const std::string block = read_whole_block(p);
    EXPECT_EQ(line_starting(block, "  REST "),
              "  REST             not listening: cannot bind 127.0.0.1:" + port + ": Address already in use");
    // The log's ERROR line, the same on standard error as in app.log.
    const std::string error =
        "[ERROR] [rest] REST control API failed to bind 127.0.0.1:" + port + ": Address already in use";
    const std::string on_stderr = p.read_stderr_until(error);
    std::string mirrored;
    for (const auto& line : lines_of(on_stderr))
        if (line.ends_with(error)) mirrored = line;
    ASSERT_NE(mirrored, "") << on_stderr;
    EXPECT_NE(p.read_app_log().find(mirrored + "\n"), std::string::npos) << p.read_app_log();
}

TEST(StartupBlock, AnInvalidControlJsonIsNamedOnStandardErrorAlsoWhenQuiet) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "--quiet" : "");
        BridgeProcess::Options options;
        if (quiet) options.arguments = {"--quiet"};
        options.before_start = [](const std::filesystem::path& dir) {
            glowmere::test::write_file(dir / "control.json", "{} x");
        };
        BridgeProcess p(options);
        const std::string path = (p.app_dir() / "control.json").string();
        const std::string off = " off: " + path + " is invalid (trailing characters at line 1 column 4), defaults used";
        p.read_stderr_until("  REST ");
        const std::string text = p.read_stderr_until("  OSC ");
        EXPECT_EQ(line_starting(text, "  REST "), "  REST            " + off) << text;
        EXPECT_EQ(line_starting(text, "  OSC "), "  OSC             " + off) << text;
        // The WARN line is the log's, byte for byte, and the log reads as before.
        const std::string warn =
            "[WARN] [config] Control config invalid, using defaults: trailing characters at line 1 column 4";
        std::string mirrored;
        for (const auto& line : lines_of(text))
            if (line.ends_with(warn)) mirrored = line;
        ASSERT_NE(mirrored, "") << text;
        ASSERT_TRUE(glowmere::test::wait_for_startup(p));
        const std::string log = p.read_app_log();
        EXPECT_NE(log.find(mirrored + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("[INFO] [control] REST control API disabled via settings, not starting"), std::string::npos);
        // --quiet leaves out the rest of the block.
        EXPECT_EQ(text.find("Glowmere Studio 1.0.13") == std::string::npos, quiet) << text;
        EXPECT_EQ(line_starting(text, "  MCP ").empty(), quiet) << text;
    }
}

TEST(StartupBlock, QuietLeavesTheBlockOutAndOnlyLogLinesCome) {
    BridgeProcess::Options options;
    options.arguments = {"--quiet"};
    BridgeProcess p(options);
    ASSERT_TRUE(glowmere::test::wait_for_startup(p));
    // Probing audio (here without a sound card) leaves the sound libraries'
    // own messages in the log, off standard error.
    EXPECT_TRUE(p.call("list_audio_devices")["ok"].is_array());
    // A warning of the front end's, through the log.
    EXPECT_EQ(p.call("log_frontend_error", {{"level", "warn"}, {"source", "panel"}, {"message", "odd"}})["ok"],
              nullptr);
    const std::string text = p.read_stderr_until("[WARN] [panel] odd\n");
    EXPECT_NE(text.find("[WARN] [panel] odd\n"), std::string::npos) << text;
    // Only log lines: no block, no sound-library chatter.
    for (const auto& line : lines_of(text)) EXPECT_TRUE(line.starts_with("[")) << line;
    EXPECT_EQ(p.close_and_wait(), 0);
}

TEST(CommandLine, AProjectFileThatCannotBeReadIsWarnedAboutWithPathAndReason) {
    TempDir folder("glowmere-shows");
    const std::string missing = (folder.path() / "Missing.glowmere").string();
    BridgeProcess::Options options;
    options.arguments = {missing};
    BridgeProcess p(options);
    const std::string warn =
        "[WARN] [glowmere_studio_lib] Project file on the command line cannot be read: " + missing +
        ": No such file or directory";
    EXPECT_NE(p.read_stderr_until(warn).find(warn), std::string::npos);
    EXPECT_TRUE(glowmere::test::wait_for_log(p, warn)) << p.read_app_log();
    EXPECT_EQ(p.call("take_pending_open_file")["ok"], nullptr);
}

// A standard error that is full before the program starts and never read:
// every line for it is dropped and counted, while the bridge answers a flood
// of logged errors one by one and the render loop goes on with its frames.
TEST(StandardError, AFullPipeNobodyReadsNeverHoldsUpTheProgram) {
    BridgeProcess::Options options;
    options.stderr_full = true;
    BridgeProcess p(options);
    constexpr int kFlood = 2000;
    for (int i = 0; i < kFlood; ++i) {
        // Front-end records are not rate-limited: each is one ERROR line.
        const auto answer = p.call("log_frontend_error",
                                   {{"level", "error"}, {"source", "flood"}, {"message", "line " + std::to_string(i)}});
        ASSERT_EQ(answer["ok"], nullptr) << i;
    }
    // Frames go on: the render loop's once-a-second statistics keep coming.
    p.take_events();
    int stats = 0;
    while (stats < 2) {
        auto message = p.read_message();
        ASSERT_TRUE(message.has_value()) << "no render-stats event";
        if (message->value("event", "") == "render-stats") {
            ++stats;
            EXPECT_GT((*message)["payload"].value("fps", 0.0), 0.0);
        }
    }
    // Once drained, standard error learns how many lines it missed.
    p.drain_stderr();
    EXPECT_EQ(p.close_and_wait(), 0);
    const std::string text = p.stderr_text();
    const std::string report = line_starting(text, "stderr: ");
    ASSERT_NE(report, "") << text.substr(0, 2000);
    EXPECT_TRUE(report.ends_with(" lines dropped")) << report;
    EXPECT_GE(std::stoull(report.substr(std::string("stderr: ").size())), static_cast<unsigned long long>(kFlood));
    // The log file has every line.
    EXPECT_NE(p.read_app_log().find("[ERROR] [flood] line " + std::to_string(kFlood - 1) + "\n"), std::string::npos);
}
