// A REST server whose every place is held by kept-open connections that ask
// only now and then: a newcomer must still get in, since a connection that
// waits between its requests holds no place a request in progress needs.
// The program runs under a small open-file limit, so its connection cap (a
// quarter of the limit, at least 8) is small and a few clients fill it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/e2e/control_e2e_support.hpp"
#include "support/http_client.hpp"
#include "support/run_program.hpp"

using namespace glowmere::test;
using glowmere::testing::RawHttpClient;
using namespace std::chrono_literals;

namespace {

constexpr rlim_t kOpenFiles = 64;
// The documented rule: a quarter of the open-file limit, at least 8.
constexpr std::size_t kPlaces = std::max<std::size_t>(kOpenFiles / 4, 8);
constexpr std::size_t kReaders = kPlaces + 8;
constexpr auto kReaderPace = 1500ms;

// The program started through prlimit, which sets the soft limit of open
// files and then becomes the program (same process).
std::unique_ptr<BridgeProcess> start_with_open_files(const RemoteSettings& settings, rlim_t open_files) {
    auto options = settings.options();
    options.binary = glowmere::testing::find_program("prlimit");
    options.stdio = false;
    options.arguments = {"--nofile=" + std::to_string(open_files) + ":", GLOWMERE_BINARY, "--stdio"};
    auto process = std::make_unique<BridgeProcess>(options);
    EXPECT_TRUE(log_shows(*process, "REST control API started"));
    return process;
}

// The soft "Max open files" of a running process, from /proc/<pid>/limits.
std::string open_files_limit(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream fields(line.substr(14));
            std::string soft;
            fields >> soft;
            return soft;
        }
    return {};
}

// Kept-open connections, each sending GET /api/status once per pace (their
// turns spread over the pace), on one thread. A connection the server closed
// is opened again at once and asks again, as an attacker would.
class PacedReaders {
public:
    PacedReaders(std::uint16_t port, std::size_t count) : port_(port), clients_(count) {
        thread_ = std::thread([this] { loop(); });
    }
    ~PacedReaders() { stop(); }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::size_t answered() const { return answered_; }
    std::size_t closed_by_server() const { return closed_; }

private:
    void loop() {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::chrono::steady_clock::time_point> turn(clients_.size());
        for (std::size_t i = 0; i < turn.size(); ++i) turn[i] = start + kReaderPace * i / clients_.size();
        while (!stopping_) {
            const auto next = std::min_element(turn.begin(), turn.end());
            std::this_thread::sleep_until(*next);
            const auto i = static_cast<std::size_t>(next - turn.begin());
            if (!ask(clients_[i])) ask(clients_[i]);
            *next += kReaderPace;
        }
    }

    // One request on the client's connection (opened when it has none);
    // false when the server closed it instead of answering.
    bool ask(std::unique_ptr<RawHttpClient>& client) {
        try {
            if (!client) client = std::make_unique<RawHttpClient>(port_);
            client->send_request("GET", "/api/status");
            const auto answer = client->read_answer(false, 5000);
            if (answer && answer->status == 200) ++answered_;
            if (answer && answer->header("Connection") != "close") return true;
        } catch (const std::runtime_error&) {
            // Closed under the sender.
        }
        client.reset();
        ++closed_;
        return false;
    }

    std::uint16_t port_;
    std::vector<std::unique_ptr<RawHttpClient>> clients_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> answered_{0};
    std::atomic<std::size_t> closed_{0};
    std::thread thread_;
};

}  // namespace

TEST(FullServer, ANewcomerGetsInWhileKeptOpenReadersAskingEverySecondOrTwoHoldEveryPlace) {
    if (glowmere::testing::find_program("prlimit").empty()) GTEST_SKIP() << "prlimit is not installed";
    RemoteSettings settings;
    settings.osc = false;
    auto process = start_with_open_files(settings, kOpenFiles);
    ASSERT_EQ(open_files_limit(process->pid()), std::to_string(kOpenFiles));

    // More kept-open readers than places; after one pace each has asked once.
    PacedReaders readers(settings.rest_port, kReaders);
    std::this_thread::sleep_for(kReaderPace + 500ms);

    constexpr int kRounds = 8;
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::string got = "no answer";
        try {
            RawHttpClient newcomer(settings.rest_port);
            newcomer.send_request("POST", "/api/playback/stop");
            if (const auto answer = newcomer.read_answer(false, 5000))
                got = std::to_string(answer->status) + " " + answer->body;
        } catch (const std::runtime_error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, R"(200 {"ok":true})") << "round " << round;
        answered += got == R"(200 {"ok":true})";
        std::this_thread::sleep_for(500ms);
    }
    readers.stop();
    std::cout << "[ full     ] " << kReaders << " readers for " << kPlaces << " places: newcomers answered " << answered
              << " of " << kRounds << "; readers answered " << readers.answered() << ", " << readers.closed_by_server()
              << " of their connections closed by the server\n";
    // The flood was real: the readers beyond the places cannot all have kept theirs.
    EXPECT_GE(readers.closed_by_server(), kReaders - kPlaces);
    EXPECT_GT(readers.answered(), 0u);
}
