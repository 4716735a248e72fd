#pragma once

// The real program with its REST and MCP servers switched on, started inside
// a network namespace of the test's own (so the servers use their usual ports
// and the clients may be many), and the small raw-socket helpers the tests of
// hostile clients share.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "project/token_hash.hpp"
#include "support/bridge_process.hpp"
#include "support/http_client.hpp"
#include "support/netns.hpp"

namespace glowmere::test {

struct HttpDoors {
    std::uint16_t rest_port = 9848;
    std::uint16_t mcp_port = 9847;
    std::string rest_bind = "127.0.0.1";
    std::string rest_token;                          // empty: none set
    std::string mcp_password;                        // empty: none set
    std::map<std::string, std::string> environment;  // added to the program's

    BridgeProcess::Options options() const {
        const auto hash = [](const std::string& secret, std::size_t salt) {
            return secret.empty() ? std::string() : *project::make_token_hash(secret, salt);
        };
        const std::string control =
            nlohmann::json{{"rest",
                            {{"enabled", true},
                             {"port", rest_port},
                             {"bind", rest_bind},
                             {"password_hash", hash(rest_token, project::kRestTokenSaltBytes)}}},
                           {"osc", {{"enabled", false}, {"port", 9000}, {"bind", "127.0.0.1"}}}}
                .dump(2);
        const std::string mcp = nlohmann::json{{"enabled", true},
                                               {"port", mcp_port},
                                               {"password_hash", hash(mcp_password, project::kMcpPasswordSaltBytes)}}
                                    .dump(2);
        BridgeProcess::Options o;
        o.environment = environment;
        o.before_start = [control, mcp](const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "control.json") << control;
            std::ofstream(dir / "mcp.json") << mcp;
        };
        return o;
    }
};

// Starts the program inside `ns` and waits until both servers said they
// started (at most 10 s each).
inline std::unique_ptr<BridgeProcess> start_doors(const NetNamespace& ns, const HttpDoors& doors) {
    auto process = ns.within([&] { return std::make_unique<BridgeProcess>(doors.options()); });
    const auto shows = [&](const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (process->read_app_log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(shows("REST control API started on http://" + doors.rest_bind + ":" + std::to_string(doors.rest_port)))
        << process->read_app_log();
    EXPECT_TRUE(shows("MCP server started on http://127.0.0.1:" + std::to_string(doors.mcp_port)))
        << process->read_app_log();
    return process;
}

inline const std::string kMcpInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},)"
    R"("clientInfo":{"name":"raw","version":"1"}}})";

// One MCP POST on a kept-alive connection; `extra` holds whole header lines.
inline std::optional<testing::HttpAnswer> mcp_post(testing::RawHttpClient& client, const std::string& body,
                                                   const std::string& extra = {}) {
    client.send(
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json, text/event-stream\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
    return client.read_answer();
}

// Open descriptors of a process.
inline std::size_t open_descriptors(pid_t pid) {
    std::size_t count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

// Lets this test process hold at least `wanted` descriptors (as far as the
// hard limit allows); false when it cannot.
inline bool allow_descriptors(rlim_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

}  // namespace glowmere::test
