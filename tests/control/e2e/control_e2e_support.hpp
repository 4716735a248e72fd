#pragma once

// Driving the remote-control servers of the real program: a settings file
// that switches REST and OSC on at ports the test picked, curl and oscsend as
// the clients, and the log lines the servers write.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bridge_process.hpp"
#include "support/run_program.hpp"

namespace glowmere::test {

// A port nothing listens on (the kernel's pick). A TCP port stays bound, not
// listening, with SO_REUSEADDR until the test process ends: the kernel then
// gives it to no other socket (no client connection of a parallel test takes
// it as its local port, no other pick returns it), while the program, whose
// listener sets SO_REUSEADDR too, can still bind it. A UDP port is released
// again: the OSC server binds without SO_REUSEADDR.
inline std::uint16_t free_port(int type) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (type == SOCK_STREAM) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (type != SOCK_STREAM) ::close(fd);
    return ntohs(address.sin_port);
}

struct RemoteSettings {
    std::uint16_t rest_port = free_port(SOCK_STREAM);
    std::uint16_t osc_port = free_port(SOCK_DGRAM);
    std::string password_hash;
    bool rest = true;
    bool osc = true;

    std::string control_json() const {
        return nlohmann::json{
            {"rest", {{"enabled", rest}, {"port", rest_port}, {"bind", "127.0.0.1"}, {"password_hash", password_hash}}},
            {"osc", {{"enabled", osc}, {"port", osc_port}, {"bind", "127.0.0.1"}}}}
            .dump(2);
    }
    BridgeProcess::Options options() const {
        BridgeProcess::Options o;
        const std::string text = control_json();
        o.before_start = [text](const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "control.json") << text;
        };
        return o;
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(rest_port); }
};

// Waits until app.log holds a line containing `text` (at most 10 s).
inline bool log_shows(const BridgeProcess& p, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
        if (p.read_app_log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct CurlAnswer {
    int status = 0;
    std::string head;  // status line and header lines, CRLF-separated
    std::string body;
    std::optional<std::string> header(const std::string& name) const {
        std::string lower_head = head, lower_name = name + ":";
        for (auto& c : lower_head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : lower_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto at = lower_head.find("\r\n" + lower_name);
        if (at == std::string::npos) return std::nullopt;
        const auto start = at + 2 + lower_name.size();
        const auto end = head.find("\r\n", start);
        std::string value = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
    std::string line() const { return std::to_string(status) + " " + body; }
};

// curl -i with the method and extra arguments (headers as "-H", "Name: value").
inline CurlAnswer curl(const std::string& method, const std::string& url, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"curl", "-sS", "-i", "--max-time", "10"};
    if (method == "HEAD") argv.push_back("-I");
    else argv.insert(argv.end(), {"-X", method});
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(url);
    const auto run = testing::run_program(argv, std::chrono::seconds(20));
    CurlAnswer answer;
    const auto split = run.out.find("\r\n\r\n");
    if (run.status != 0 || split == std::string::npos) {
        ADD_FAILURE() << "curl failed: " << run.status << " " << run.err;
        return answer;
    }
    answer.head = run.out.substr(0, split);
    answer.body = run.out.substr(split + 4);
    answer.status = std::stoi(answer.head.substr(9, 3));
    return answer;
}

// oscsend 127.0.0.1 <port> <address> [types [values...]]
inline void oscsend(std::uint16_t port, std::vector<std::string> message) {
    std::vector<std::string> argv = {"oscsend", "127.0.0.1", std::to_string(port)};
    argv.insert(argv.end(), message.begin(), message.end());
    const auto run = testing::run_program(argv, std::chrono::seconds(10));
    ASSERT_EQ(run.status, 0) << run.err;
}

}  // namespace glowmere::test
